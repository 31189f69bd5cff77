// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop's own file dialog and file manager behind the file dialog hooks of utils.
void InstallDesktopFileDialogs();
