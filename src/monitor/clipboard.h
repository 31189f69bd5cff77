// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Puts text on the system clipboard. An empty text leaves the clipboard empty; without a GUI
// application there is no clipboard and nothing happens.
#include <QString>

void CopyTextToClipboard(const QString& text);
