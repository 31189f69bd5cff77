// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SIGINT, SIGTERM and SIGHUP end the program the same orderly way as closing the window, so the
// settings are written.
class QCoreApplication;

// Routes the three signals into the application's event loop, which then quits.
void RouteTerminationSignals(QCoreApplication& app);
