#pragma once

#include <string_view>

/// True for an address the game may talk to or open: https with a host, or plain http when the host is
/// the loopback interface (localhost, 127.0.0.0/8, [::1]). Addresses with user info, spaces or control
/// characters are refused, so a reply cannot smuggle in another host.
bool IsAcceptedServerUrl(std::string_view url);
