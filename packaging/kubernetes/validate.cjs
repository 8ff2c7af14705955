// Checks the example manifests against the Kubernetes API schemas without a
// cluster: every document is parsed and validated by the models of the npm
// package kubernetes-models (the API's JSON schemas: types, required fields,
// allowed values; a misspelt field name is not caught, the suite's
// check_manifests.py looks at the fields this example relies on).
//   npm install --prefix /tmp/k8s-check kubernetes-models js-yaml
//   NODE_PATH=/tmp/k8s-check/node_modules node packaging/kubernetes/validate.cjs [file.yaml...]
const fs = require("fs");
const path = require("path");
const yaml = require("js-yaml");
const models = {
  "v1/PersistentVolumeClaim": require("kubernetes-models/v1").PersistentVolumeClaim,
  "batch/v1/CronJob": require("kubernetes-models/batch/v1").CronJob,
};
const files = process.argv.length > 2 ? process.argv.slice(2) : [path.join(__dirname, "cronjob.yaml")];
let failed = false;
for (const file of files) {
  for (const doc of yaml.loadAll(fs.readFileSync(file, "utf8"))) {
    const Model = models[`${doc.apiVersion}/${doc.kind}`];
    const what = `${file}: ${doc.kind} ${doc.metadata && doc.metadata.name}`;
    if (!Model) {
      console.error(`${what}: no schema for ${doc.apiVersion} ${doc.kind}`);
      failed = true;
      continue;
    }
    try {
      new Model(doc).validate();
      console.log(`${what}: valid`);
    } catch (error) {
      console.error(`${what}: ${error.message}`);
      failed = true;
    }
  }
}
process.exit(failed ? 1 : 0);
