#!/usr/bin/env python3
"""Checks the container image definition and the Kubernetes example against
each other and against the program, without a container runtime or a cluster.

  check_manifests.py <source dir> <built pressmill>

The Containerfile: a Debian 12 base, the package installed with apt, a
non-root user, the program directory a volume. The CronJob: an indexed job
whose pods pass JOB_COMPLETION_INDEX as the shard of as many shards as the job
has completions, the program directory from a persistent volume claim of the
same file, run as the image's user, the password key where the program looks.
Every pod's arguments are then given to the built program on an empty
program directory: it must accept them (exit 2, no ticked site; 3 would be
refused arguments).
"""
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

import yaml

source, program = sys.argv[1], sys.argv[2]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
    return ok


# --- Containerfile ------------------------------------------------------------
lines = []
for raw in open(os.path.join(source, "packaging/Containerfile"), encoding="utf-8").read().replace("\\\n", " ").splitlines():
    if raw.strip() and not raw.lstrip().startswith("#"):
        lines.append(raw.strip())
instructions = [(line.split(None, 1)[0].upper(), line.split(None, 1)[1] if " " in line else "") for line in lines]
by = {}
for name, value in instructions:
    by.setdefault(name, []).append(value)
check(re.fullmatch(r"(docker\.io/library/)?debian:(12|bookworm)(-slim)?", by.get("FROM", [""])[0]), "base is not Debian 12")
check(any("pressmill_*_amd64.deb" in v for v in by.get("COPY", [])), "the package is not copied in")
check(any(re.search(r"apt-get install .*pressmill_\*_amd64\.deb", v) for v in by.get("RUN", [])), "apt does not install it")
user = by.get("USER", ["root"])[-1].split(":")[0]
check(user not in ("root", "0"), "runs as root")
env = {}
for value in by.get("ENV", []):
    for pair in shlex.split(value):
        key, _, val = pair.partition("=")
        env[key] = val

volumes = json.loads(by.get("VOLUME", ["[]"])[-1])
cmd = json.loads(by.get("CMD", ["[]"])[-1])
check(json.loads(by.get("ENTRYPOINT", ["[]"])[-1]) == ["/usr/bin/pressmill"], "entry point is not /usr/bin/pressmill")
check("--dir" in cmd and cmd[cmd.index("--dir") + 1] in volumes, "the default --dir is not the volume")

# --- Kubernetes example -------------------------------------------------------
docs = list(yaml.safe_load_all(open(os.path.join(source, "packaging/kubernetes/cronjob.yaml"), encoding="utf-8")))
claims = {d["metadata"]["name"] for d in docs if d["kind"] == "PersistentVolumeClaim"}
cronjobs = [d for d in docs if d["kind"] == "CronJob"]
check(len(cronjobs) == 1 and cronjobs[0]["apiVersion"] == "batch/v1", "no batch/v1 CronJob")
job = cronjobs[0]["spec"]["jobTemplate"]["spec"]
check(job.get("completionMode") == "Indexed", "the job is not Indexed")
shards = job.get("completions")
check(job.get("parallelism") == shards, "parallelism differs from completions")
pod = job["template"]["spec"]
check(pod.get("restartPolicy") in ("Never", "OnFailure"), "restartPolicy")
context = pod.get("securityContext", {})
check(context.get("runAsNonRoot") is True and str(context.get("runAsUser")) == user, "pod does not run as the image's user")
(container,) = pod["containers"]
args = container["args"]
check("--run" in args, "no --run")
shard = args[args.index("--shard") + 1] if "--shard" in args else ""
check(shard == f"$(JOB_COMPLETION_INDEX)/{shards}", f"--shard {shard!r} is not $(JOB_COMPLETION_INDEX)/{shards}")
index_env = [e for e in container.get("env", []) if e["name"] == "JOB_COMPLETION_INDEX"]
check(
    len(index_env) == 1
    and index_env[0]["valueFrom"]["fieldRef"]["fieldPath"] == "metadata.annotations['batch.kubernetes.io/job-completion-index']",
    "JOB_COMPLETION_INDEX is not the pod's completion index",
)
mounts = {m["mountPath"]: m for m in container.get("volumeMounts", [])}
pod_volumes = {v["name"]: v for v in pod.get("volumes", [])}
directory = args[args.index("--dir") + 1] if "--dir" in args else ""
mount = mounts.get(directory)
check(
    mount is not None and pod_volumes[mount["name"]].get("persistentVolumeClaim", {}).get("claimName") in claims,
    f"--dir {directory!r} is not a persistent volume claim of the file",
)
key = os.path.join(env.get("HOME", "/root"), ".local/share/Tovrik·Pressmill/password.key")
check(key in mounts and mounts[key].get("readOnly") is True, f"the password key is not mounted read-only at {key}")

# --- The program takes every pod's arguments ----------------------------------
with tempfile.TemporaryDirectory() as sites:
    for index in range(shards or 0):
        pod_args = [a.replace("$(JOB_COMPLETION_INDEX)", str(index)) for a in args]
        pod_args[pod_args.index("--dir") + 1] = sites
        run = subprocess.run([program] + pod_args, capture_output=True, text=True, timeout=60,
                             env={k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")})
        check(run.returncode == 2, f"pod {index}: {pod_args} ended with {run.returncode}: {run.stderr.strip()}")

for failure in failures:
    print("FAIL:", failure, file=sys.stderr)
sys.exit(1 if failures else 0)
