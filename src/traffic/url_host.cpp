// SPDX-License-Identifier: GPL-3.0-or-later
#include "url_host.h"

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

void HostOfUrl(std::string_view url, std::string& out) {
  out.clear();
  const std::size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos || url.find_first_of("/?#") < schemeEnd) {
    out.assign(url.substr(0, url.find('/')));
    return;
  }
  std::string_view authority = url.substr(schemeEnd + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::size_t end = std::string_view::npos;
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    end = close == std::string_view::npos ? close : close + 1;
  } else {
    end = authority.find(':');
  }
  const std::string_view host = authority.substr(0, end);
  out.resize(host.size());
  for (std::size_t i = 0; i < host.size(); ++i) out[i] = LowerAscii(host[i]);
}

std::string HostOfUrl(std::string_view url) {
  std::string host;
  HostOfUrl(url, host);
  return host;
}
