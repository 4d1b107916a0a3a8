/*
 * Joins the headers in name order, with no newline after the last.
 */
#include "game/net/response_data.hpp"

std::string ResponseData::ToPrint() const {
  std::string out;
  for (const auto& [name, value] : responseHeaders) {
    if (!out.empty()) out += '\n';
    out += name + ": " + value;
  }
  return out;
}
