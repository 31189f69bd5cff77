// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The messages of this library go through the translator that the program installs with
// SetUtilsTranslator. The name is the keyword that xgettext looks for.
#include <QString>

namespace utils_internal {
QString Translate(const char* english);
}
