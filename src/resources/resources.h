// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's icons, all under ":/icons/".

// Registers the resource file of this static library; every user of an icon calls it before
// its first use. Calling it again does nothing.
void InitResources();
