#pragma once
// Binding the windowed program to its settings file at start-up, and telling
// the operator when that file cannot be kept: held by a headless run, not
// readable, or not writable.
//
// A file that cannot be read is never written over unasked. The operator is
// asked once: keep it aside (it moves, with the inibin/ folder of its trees,
// into a folder "配置备份-无法读取-<date>-<time>" in the program folder;
// nothing is deleted) and start afresh with a new settings file, or leave it
// where it is and save nothing this time. Enter and Escape answer "leave it".
#include "config/config_store.h"
#include "platform/text.h"

namespace pm {

enum class SettingsStart {
  Opened,  // go on (the store may be unwritable; the operator was told)
  Held,    // a headless run holds the folder: the program ends (exit 3)
};

// Opens `store` on the settings file of `programDir`, with the questions and
// messages above through the toolkit facade.
SettingsStart OpenSettingsAtStart(ConfigStore& store, const Text& programDir);

}  // namespace pm
