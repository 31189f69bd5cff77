// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The host a request counts under in the busiest-hosts table.
#include <optional>
#include <string>
#include <string_view>

// With "scheme://": the text after it up to the first '/', '?', '#' or ':', without "user@"
// (the last '@' before that end wins, so "user:pass@" goes too), ASCII lower-cased. A bracketed
// IPv6 literal keeps its brackets and colons: "http://[::1]:80/" gives "[::1]". The "://" only
// counts as the scheme's when no '/', '?' or '#' comes before it, so a URL carried in a query
// does not pass for the host.
// Without "://": the text as it is up to the first '/'.
// May be empty ("file:///x", "/tiles/1.png").
std::string HostOfUrl(std::string_view url);

// The same into out, reusing its capacity: no allocation per request once out has grown.
void HostOfUrl(std::string_view url, std::string& out);

// With a "scheme://" that counts (see above): the authority as the URL spells it, up to the first
// '/', '?' or '#', "user@" and port included. Equal authorities give equal hosts. Without one:
// nothing.
std::optional<std::string_view> AuthorityOfUrl(std::string_view url);
