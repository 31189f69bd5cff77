// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Server settings as a typical OPTIONS event reports them.
#include "server_link/wire/wire_records.h"

inline TServerConfig SampleConfig() {
  TServerConfig c;
  c.ServerPort = 8080;
  c.GuiPort = 1025;
  c.UpdateRoot = 1;
  c.CacheOnly = 0;
  c.TileCachePath = "/var/cache/tiles";
  c.FileCachePath = "/var/cache/web";
  c.TcWrite = 1;
  c.TestTiles = 1;
  c.AnyVersion = 1;
  c.MaxZoom = 7;
  return c;
}
