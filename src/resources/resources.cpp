// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares a function of the global namespace: it cannot sit in a namespace.
static void InitResourceFile() { Q_INIT_RESOURCE(resources); }

void InitResources() {
  static const bool done = (InitResourceFile(), true);
  (void)done;
}
