#include "server/http/envelope.hpp"

namespace tls {
namespace {

Reply Envelope(const char* status, const std::string& msg, int code) {
  Reply r = Reply::object();
  r["status"] = status;
  r["msg"] = msg;
  r["response_code"] = code;
  return r;
}

}  // namespace

Reply Done(const std::string& msg) { return Envelope("S", msg, 1); }
Reply Refused(const std::string& msg, int code) { return Envelope("S", msg, code == 1 ? 0 : code); }
Reply Failed(const std::string& msg) { return Envelope("E", msg, 0); }
Reply Unauthorised(const std::string& msg) { return Envelope("UA", msg, 0); }

std::string ToBody(const Reply& reply) { return reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

}  // namespace tls
