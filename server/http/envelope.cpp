/*
 * Builds the server's JSON replies and turns them into text. Each reply starts from one shared
 * envelope; handlers then add their keys, some of them ready-made JSON text wrapped by RawJson.
 * AppendBody walks the finished reply, copying the ready-made parts byte for byte and leaving the
 * other values to the library's serializer.
 */
#include "server/http/envelope.hpp"

namespace tls {
namespace {

// Bytes: most replies fit. Kept below glibc's large-chunk size (1,024), whose requests sweep the
// allocator's free lists, so that small replies never pay for that.
constexpr std::size_t kBodyReserve = 960;

Reply Envelope(const char* status, const std::string& msg, int code) {
  Reply r = Reply::object();
  r["status"] = status;
  r["msg"] = msg;
  r["response_code"] = code;
  return r;
}

}  // namespace

Reply Done(const std::string& msg) { return Envelope("S", msg, 1); }
// A code of 1 next to status "S" would read as success, so it becomes 0; other codes pass through:
// 1 gives 0, 7 gives 7.
Reply Refused(const std::string& msg, int code) { return Envelope("S", msg, code == 1 ? 0 : code); }
Reply Failed(const std::string& msg) { return Envelope("E", msg, 0); }
Reply Unauthorised(const std::string& msg) { return Envelope("UA", msg, 0); }

bool IsPlainJsonText(std::string_view text) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7f || c == '"' || c == '\\') return false;
  }
  return true;
}

// Raw JSON rides in the one kind of value JSON text never parses into: binary, with its own subtype.
constexpr std::uint64_t kRawSubtype = 0x4a;

Reply RawJson(std::string_view text) {
  return Reply::binary(Reply::binary_t::container_type(text.begin(), text.end()), kRawSubtype);
}

namespace {

using Serializer = nlohmann::detail::serializer<Reply>;

// Objects and arrays are walked here instead of being handed to the library whole, because a
// RawJson value may sit at any depth and the library would write it as an object listing its bytes
// as numbers.
void Append(const Reply& value, std::string& out, Serializer& serializer) {
  switch (value.type()) {
    case Reply::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ',';
        first = false;
        if (IsPlainJsonText(it.key())) {
          out += '"';
          out += it.key();
          out += '"';
        } else {
          // The serializer writes to the same `out`, so the escaped key, quotes included, lands in
          // order between the direct appends.
          serializer.dump(Reply(it.key()), false, false, 0);
        }
        out += ':';
        Append(it.value(), out, serializer);
      }
      out += '}';
      return;
    }
    case Reply::value_t::array: {
      out += '[';
      bool first = true;
      for (const Reply& element : value) {
        if (!first) out += ',';
        first = false;
        Append(element, out, serializer);
      }
      out += ']';
      return;
    }
    case Reply::value_t::binary: {
      const auto& bytes = value.get_binary();
      out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      return;
    }
    default:
      serializer.dump(value, false, false, 0);
      return;
  }
}

}  // namespace

void AppendBody(const Reply& reply, std::string& out) {
  // One serializer serves the whole walk. Its adapter appends, so text already in `out` stays in
  // front of the reply.
  Serializer serializer(nlohmann::detail::output_adapter<char>(out), ' ', nlohmann::json::error_handler_t::replace);
  Append(reply, out, serializer);
}

std::string ToBody(const Reply& reply) {
  std::string out;
  out.reserve(kBodyReserve);
  AppendBody(reply, out);
  return out;
}

}  // namespace tls
