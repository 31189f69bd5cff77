// SPDX-License-Identifier: GPL-3.0-or-later
#include "url_host.h"

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The first '/', '?' or '#' from pos. By hand: find_first_of looks each character up in the set
// with a call of its own, which made it the dearest step of counting a request.
std::size_t FindDelimiter(std::string_view text, std::size_t pos = 0) {
  for (std::size_t i = pos; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '/' || c == '?' || c == '#') return i;
  }
  return std::string_view::npos;
}

}  // namespace

std::optional<std::string_view> AuthorityOfUrl(std::string_view url) {
  const std::size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos || FindDelimiter(url) < schemeEnd) return std::nullopt;
  const std::string_view authority = url.substr(schemeEnd + 3);
  return authority.substr(0, FindDelimiter(authority));
}

void HostOfUrl(std::string_view url, std::string& out) {
  out.clear();
  const std::optional<std::string_view> found = AuthorityOfUrl(url);
  if (!found) {
    out.assign(url.substr(0, url.find('/')));
    return;
  }
  std::string_view authority = *found;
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
