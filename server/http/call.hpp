#pragma once

#include "server/clock.hpp"
#include "server/http/envelope.hpp"
#include "server/http/form.hpp"
#include "server/mail/mailer.hpp"
#include "server/rules/rules.hpp"
#include "server/store/store.hpp"

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tls {

/// What every handler may use beside its request: the rules, the mailer, the clock and the
/// address the game reaches this server at.
struct ServerContext {
  const Rules& rules;
  Mailer& mailer;
  const Clock& clock;
  std::string publicBaseUrl;  // ends with '/'
  /// The rules' settings texts, serialised once (`RawJson`): every dashboard sends them.
  Reply settingsJson;
};

/// One request being handled inside its store transaction.
struct Call {
  Call(const Form& form, Tx& tx, const ServerContext& server) : form(form), tx(tx), server(server) {}

  const Form& form;
  Tx& tx;
  const ServerContext& server;
  int64_t now = 0;
  std::string deviceId;
  /// The peer's network address as the HTTP layer saw it (for sign-up limits; empty when unknown).
  std::string remoteAddress;
  /// The account of the request's token (routes that need one); identity never comes from the form.
  Account account;
  Session session;
  std::string tokenHash;
  /// Work to do once the transaction has committed (sending mail). A step that fails turns the
  /// reply into `afterCommitFailure`.
  std::vector<std::function<bool()>> afterCommit;
  Reply afterCommitFailure;
  /// Parts of the reply assembled once the transaction has ended, from values read inside it, so
  /// that no transaction (above all the one writer's) is held while JSON is built: key -> builder.
  std::vector<std::pair<std::string, std::function<Reply()>>> replyAfterCommit;
  /// Parts of the reply read after the commit, in a read transaction of their own beside the one
  /// writer instead of inside its transaction (a store whose writers run side by side reads them
  /// inside it): key -> reader. A reader runs on a call of the same
  /// account and time; given `mayWrite` false it returns nothing when it has to write first (state
  /// that does not exist yet), and then runs again in a write transaction.
  using LaterRead = std::function<std::optional<std::function<Reply()>>(Call& later, bool mayWrite)>;
  std::vector<std::pair<std::string, LaterRead>> readAfterCommit;

  /// What the route's preparer made of the request before the transaction (see `Preparer`).
  std::any* prepared = nullptr;

  const Rules& rules() const { return server.rules; }
  template <typename T>
  T& Prepared() {
    return std::any_cast<T&>(*prepared);
  }
};

using Handler = Reply (*)(Call&);

}  // namespace tls
