#pragma once
// Import and export of the site list through a configuration file of the
// operator's choice, with the layout of the site part of the main file
// (passwords as typed, category trees in "inibin" beside the file). Neither
// touches the main configuration file. Window's thread only.
#include "platform/text.h"

namespace pm {

// The files the two dialogs last opened on, kept by the main window for the
// session; start-up and SaveAllSettings read and write them with the global
// settings.
Text& ImportDialogPath();
Text& ExportDialogPath();

// The filter of both dialogs.
const Text& SiteFileFilter();  // "配置文件|*.ini|全部文件|*.*"

// `按钮导出`: asks for a file (starting at the last one), writes the whole list
// into it and says so; says so too when the file could not be written.
void ExportSites();
// `按钮导入`: asks for a file (starting at the last one) and appends its sites
// to the list and to `列表框`; the selection stays.
void ImportSites();

}  // namespace pm
