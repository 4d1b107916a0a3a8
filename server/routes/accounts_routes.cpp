// Accounts and sessions: one-time-password login and registration, guests, device takeover,
// nicknames and the push token.
#include "server/http/route_table.hpp"
#include "server/routes/accounts.hpp"
#include "server/routes/views.hpp"
#include "server/security/crypto.hpp"

#include <algorithm>
#include <cctype>

namespace tls {
namespace {

constexpr int kMaxWrongOtpTries = 5;
constexpr std::size_t kTokenBytes = 32;  // 256 bits
constexpr std::size_t kAidBytes = 12;
constexpr std::size_t kTransIdBytes = 16;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kMaxEmail = 254;
constexpr std::size_t kMaxRawNickname = 64;
constexpr std::size_t kMaxFcm = 4096;
constexpr int kMaxAge = 65;
constexpr int kCreateAttempts = 5;
constexpr int64_t kDaySeconds = 86400;
constexpr int64_t kHourSeconds = 3600;
constexpr std::size_t kGuestSecretBytes = 32;  // 256 bits
constexpr std::size_t kMinGuestSecret = 32;  // a secret the device made: at least 128 bits in hex
constexpr std::size_t kMaxGuestSecret = 128;

const char* kNotYourCode = "This code does not belong to this account.";
const char* kGuestElsewhere = "This guest account belongs to another device. Please log in with your e-mail.";

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

Reply WithTips(Reply r, const Rules& rules) {
  r["game_tips"] = rules.gameTips;
  return r;
}

std::string OtpHash(const std::string& salt, const std::string& code) { return Sha256Hex(salt + ":" + code); }

// Sends a fresh code for `email` to the calling device, within the limits of its window. Each
// device has a code of its own, so a request from one device never spends, moves or replaces the
// code another device is waiting for; one address still gets a bounded number of mails.
Reply SendOtp(Call& call, const std::string& email, OtpPurpose purpose, int64_t linkAccount) {
  const Rules& rules = call.rules();
  const std::string code = RandomDigits(static_cast<std::size_t>(rules.otpLength));
  const std::string salt = RandomHex(kSaltBytes);
  if (code.empty() || salt.empty()) return Failed("The server cannot make a code now. Please try again.");

  const std::string device = DeviceKey(call.deviceId);
  auto otp = call.tx.LatestOtpForDevice(email, device);
  const int maxSends = 1 + rules.otpResends;
  const bool inWindow = otp && call.now < otp->windowStart + rules.otpWindowSeconds;
  if (inWindow) {
    // Wrong tries count for the whole window: a new code does not buy new guesses.
    if (otp->tries >= kMaxWrongOtpTries) return Refused("Too many wrong codes. Please try again later.");
    if (otp->sends >= maxSends) return Refused("Too many codes were asked for. Please try again later.");
    const int64_t wait = otp->sentAt + rules.otpResendWaitSeconds - call.now;
    if (wait > 0) return Refused("Please wait " + std::to_string(wait) + " seconds before asking for a new code.");
  }
  if (call.tx.OtpSendsSince(email, call.now - rules.otpWindowSeconds + 1) >= rules.otpEmailSendsPerWindow) {
    return Refused("Too many codes were asked for this address. Please try again later.");
  }
  if (inWindow) {
    otp->sends += 1;
  } else {
    otp = Otp{};
    otp->email = email;
    otp->sends = 1;
    otp->windowStart = call.now;
  }
  otp->purpose = purpose;
  otp->accountId = linkAccount;
  otp->deviceId = device;
  otp->salt = salt;
  otp->codeHash = OtpHash(salt, code);
  otp->expiresAt = call.now + rules.otpTtlSeconds;
  otp->sentAt = call.now;
  otp->used = false;
  if (otp->id == 0) {
    otp->id = call.tx.InsertOtp(*otp);
  } else {
    call.tx.UpdateOtp(*otp);
  }

  Mailer& mailer = call.server.mailer;
  const int minutes = std::max(1, rules.otpTtlSeconds / 60);
  MailMessage message{email, "Your Tidelark code",
                      "Your Tidelark code is " + code + ". It expires in " + std::to_string(minutes) +
                          " minutes.\r\nIf you did not ask for it, ignore this message."};
  call.afterCommit.push_back([&mailer, message] { return mailer.Send(message); });
  call.afterCommitFailure = Refused("We could not send the code. Please try again.");

  Reply r = Done("We sent a code to " + email);
  r["otp_retry"] = std::max(0, maxSends - otp->sends);
  r["otp_expiry"] = rules.otpResendWaitSeconds;
  return r;
}

std::optional<std::string> EmailField(Call& call, const char* name) {
  const auto raw = call.form.Text(name, kMaxEmail);
  return raw ? NormalisedEmail(*raw) : std::nullopt;
}

bool TermsAccepted(Call& call) { return call.form.Text("t_c", 8).value_or("") == "true"; }

Reply RegisterUser(Call& call) {
  const auto email = EmailField(call, "email_id");
  if (!email) return Refused("Please enter a valid e-mail address.");
  if (!TermsAccepted(call)) return Refused("Please accept the terms and conditions.");
  if (call.tx.AccountByEmail(*email)) return Refused("This e-mail is already registered. Please log in.");
  return SendOtp(call, *email, OtpPurpose::Register, 0);
}

Reply LoginUser(Call& call) {
  const auto email = EmailField(call, "email_id");
  if (!email) return Refused("Please enter a valid e-mail address.");
  if (!call.tx.AccountByEmail(*email)) return Refused("No account uses this e-mail. Please register first.", 2);
  return SendOtp(call, *email, OtpPurpose::Login, 0);
}

Reply GuestOtp(Call& call) {
  if (!call.account.guest) return Refused("Your account is already registered.");
  const auto email = EmailField(call, "email_id");
  if (!email) return Refused("Please enter a valid e-mail address.");
  if (!TermsAccepted(call)) return Refused("Please accept the terms and conditions.");
  const bool known = call.tx.AccountByEmail(*email).has_value();
  Reply r = SendOtp(call, *email, OtpPurpose::Link, call.account.id);
  if (r.value("response_code", 0) == 1) r["login"] = known ? "Y" : "N";
  return r;
}

// A session for the account on this device; earlier sessions of the account end.
Reply SessionReply(Call& call, const Account& account, const std::string& msg) {
  call.tx.RevokeAccountSessions(account.id);
  Reply r = Done(msg);
  r["token"] = IssueToken(call, account.id, TokenKind::Session);
  r["aid"] = account.aid;
  r["od_login"] = "N";
  r["cs_name_screen"] = account.nickname.empty() ? "Y" : "N";
  return WithTips(r, call.rules());
}

// A single-use grant to move the account to this device with update_otherdevicelogin.
Reply GrantReply(Call& call, const Account& account) {
  const bool elsewhere = call.tx.HasSessionOnOtherDevice(account.id, call.deviceId, call.now);
  Reply r = Done(elsewhere ? "This account is in use on another device. Continue on this one?"
                           : "Continue with your account on this device.");
  r["token"] = IssueToken(call, account.id, TokenKind::TakeoverGrant);
  r["aid"] = account.aid;
  r["od_login"] = elsewhere ? "Y" : "N";
  r["cs_name_screen"] = account.nickname.empty() ? "Y" : "N";
  return WithTips(r, call.rules());
}

Reply ValidateOtp(Call& call) {
  const auto email = EmailField(call, "email_id");
  const auto code = call.form.Text("otp", 10);
  if (!email || !code || !call.form.OptionalText("aid", 64) || !call.form.OptionalText("login", 1)) {
    return Failed("Invalid request");
  }
  const Rules& rules = call.rules();
  const bool digits = code->size() == static_cast<std::size_t>(rules.otpLength) &&
                      std::all_of(code->begin(), code->end(), [](char c) { return c >= '0' && c <= '9'; });

  auto otp = call.tx.LatestOtpForDevice(*email, DeviceKey(call.deviceId));
  if (!otp || otp->used || call.now >= otp->expiresAt) {
    return Refused("This code has expired. Please ask for a new one.");
  }
  // A linking code is spent only by the guest that asked for it, known by its session token: the
  // device id and the account id in the form are not secrets. Nobody else's guesses count against it.
  const bool foreignLink = otp->purpose == OtpPurpose::Link && call.account.id != otp->accountId;
  if (foreignLink) return Refused(kNotYourCode);
  if (otp->tries >= kMaxWrongOtpTries) return Refused("Too many wrong codes. Please try again later.");
  if (!digits || !ConstantTimeEquals(OtpHash(otp->salt, *code), otp->codeHash)) {
    otp->tries += 1;
    call.tx.UpdateOtp(*otp);
    return Refused(otp->tries >= kMaxWrongOtpTries ? "Too many wrong codes. Please try again later." : "INVALID OTP");
  }
  otp->used = true;
  call.tx.UpdateOtp(*otp);

  switch (otp->purpose) {
    case OtpPurpose::Register: {
      if (call.tx.AccountByEmail(*email)) return Refused("This e-mail is already registered. Please log in.");
      const auto account = CreateAccount(call, *email, false);
      if (!account) return Failed("The server is busy. Please try again.");
      return SessionReply(call, *account, "Your account is ready.");
    }
    case OtpPurpose::Login: {
      const auto account = call.tx.AccountByEmail(*email);
      if (!account) return Refused("No account uses this e-mail. Please register first.");
      if (call.tx.HasSessionOnOtherDevice(account->id, call.deviceId, call.now)) return GrantReply(call, *account);
      return SessionReply(call, *account, "Welcome back!");
    }
    case OtpPurpose::Link: {
      const auto guest = call.tx.AccountById(otp->accountId);
      if (!guest || !guest->guest) return Refused(kNotYourCode);
      if (const auto existing = call.tx.AccountByEmail(*email)) return GrantReply(call, *existing);
      if (!call.tx.Register(guest->id, *email)) return Refused("This e-mail is already registered.");
      Account registered = *guest;
      registered.guest = false;
      registered.email = *email;
      return SessionReply(call, registered, "Your account is now registered.");
    }
  }
  return Failed("Invalid request");
}

// Binds the guest to the calling device and a secret: the one the device made itself when it sent
// one (so a reply lost on the way cannot leave the device without it), else a new one sent back.
// Only the secret's hash is kept.
bool BindGuestSecret(Call& call, const Account& guest, const std::string& sent, Reply& reply) {
  const std::string secret = sent.empty() ? RandomHex(kGuestSecretBytes) : sent;
  if (secret.empty() || !call.tx.SetGuestDevice(guest.id, DeviceKey(call.deviceId), Sha256Hex(secret))) return false;
  if (sent.empty()) reply["guest_secret"] = secret;
  return true;
}

// New guests are the raw material of referral farms: a network address and a device each make
// only a few.
std::optional<Reply> GuestSignupRefusal(Call& call) {
  const Rules& rules = call.rules();
  const std::string address = call.remoteAddress.empty() ? std::string() : Sha256Hex("address:" + call.remoteAddress);
  const std::string device = DeviceKey(call.deviceId);
  if (rules.guestsPerAddressPerHour > 0 && !address.empty() &&
      call.tx.GuestSignupsFromAddress(address, call.now - kHourSeconds + 1) >= rules.guestsPerAddressPerHour) {
    return Refused("Too many new players from this network. Please try again later.");
  }
  if (rules.guestsPerDevicePerDay > 0 &&
      call.tx.GuestSignupsFromDevice(device, call.now - kDaySeconds + 1) >= rules.guestsPerDevicePerDay) {
    return Refused("Too many new players from this device. Please try again tomorrow.");
  }
  call.tx.RecordGuestSignup(address, device, call.now);
  return std::nullopt;
}

// A guest is found by its hashed device id and proven by the device's secret, so knowing a
// device id alone opens nothing.
Reply PlayAsGuest(Call& call) {
  const auto secret = call.form.OptionalText("guest_secret", kMaxGuestSecret);
  const bool plain = secret && std::all_of(secret->begin(), secret->end(), [](char c) { return c > ' ' && c < 0x7F; });
  if (!plain || (!secret->empty() && secret->size() < kMinGuestSecret)) return Failed("Invalid request");
  auto guest = call.tx.GuestByDevice(DeviceKey(call.deviceId));
  bool issue = false;
  if (guest) {
    const std::string stored = call.tx.GuestSecretHash(guest->id);
    if (secret->empty() || stored.empty() || !ConstantTimeEquals(Sha256Hex(*secret), stored)) {
      return Refused(kGuestElsewhere);
    }
  } else if ((guest = call.tx.GuestByDevice(call.deviceId)) && call.tx.GuestSecretHash(guest->id).empty()) {
    // A guest from before device secrets (its device id stored as it came): its first login
    // binds it to this device with a secret of its own.
    issue = true;
  } else {
    if (auto refusal = GuestSignupRefusal(call)) return *refusal;
    guest = CreateAccount(call, "", true);
    issue = true;
  }
  if (!guest) {
    call.tx.Discard();  // nor does a sign-up that made no guest count against the limits
    return Failed("The server is busy. Please try again.");
  }
  Reply r = SessionReply(call, *guest, "Welcome!");
  if (issue && !BindGuestSecret(call, *guest, *secret, r)) {
    call.tx.Discard();
    return Failed("The server is busy. Please try again.");
  }
  return r;
}

Reply UpdateOtherDeviceLogin(Call& call) {
  // The grant is spent, every other session of the account ends, and this device gets one.
  call.tx.RevokeSession(call.tokenHash);
  call.tx.RevokeAccountSessions(call.account.id);
  Reply r = Done("You are now playing on this device.");
  r["token"] = IssueToken(call, call.account.id, TokenKind::Session);
  return r;
}

Reply CheckLoginDetails(Call& call) {
  Reply r = Done("Welcome back!");
  const bool elsewhere = call.tx.HasSessionOnOtherDevice(call.account.id, call.deviceId, call.now);
  r["od_login"] = elsewhere ? "Y" : "N";
  if (elsewhere) r["msg"] = "This account is in use on another device. Continue on this one?";
  r["l_code"] = call.account.nickname.empty() ? 1 : 0;
  return WithTips(r, call.rules());
}

Reply Logout(Call& call) {
  call.tx.RevokeSession(call.tokenHash);
  return Done("You are logged out.");
}

std::optional<std::string> AgeField(Call& call) {
  const auto raw = call.form.Text("age", 3);
  if (!raw) return std::nullopt;
  std::string digits = *raw;
  if (!digits.empty() && digits.back() == '+') digits.pop_back();
  const auto value = ParseInt(digits);
  if (!value || *value < 1 || *value > kMaxAge || (digits != *raw && *value != kMaxAge)) return std::nullopt;
  return *raw;
}

const char* kNicknameRule = "Names use 3 to 16 letters, digits, spaces, '_', '.' or '-'.";

// The one rule for every rename, whichever screen sends it: once the account has a name, the
// name changes at most once per cool-down. The first name is not a rename and starts none.
// Returns the refusal, or nothing once the name is stored (or unchanged).
std::optional<Reply> Rename(Call& call, const std::string& nickname) {
  const Account& account = call.account;
  if (nickname == account.nickname) return std::nullopt;
  if (account.nickname.empty()) {
    call.tx.SetNickname(account.id, nickname, account.nicknameChangedAt);
    return std::nullopt;
  }
  const auto [canChange, remaining] = NicknameChange(call.rules(), account, call.now);
  if (canChange != "Y") return Refused(remaining);
  call.tx.SetNickname(account.id, nickname, call.now);
  return std::nullopt;
}

Reply UpdateReferralAndNickname(Call& call) {
  const auto raw = call.form.Text("nickname", kMaxRawNickname);
  const auto age = AgeField(call);
  if (!age) return Refused("Please choose your age.");
  const auto nickname = raw ? PlainNickname(*raw) : std::nullopt;
  if (!nickname) return Refused(kNicknameRule);
  if (*nickname == call.account.nickname && *age == call.account.age) return Refused("Nothing changed.", 2);
  if (auto refusal = Rename(call, *nickname)) return *refusal;
  call.tx.SetAge(call.account.id, *age);
  return Done("Welcome, " + *nickname + "!");
}

Reply UpdateNickname(Call& call) {
  const auto raw = call.form.Text("nickname", kMaxRawNickname);
  const auto nickname = raw ? PlainNickname(*raw) : std::nullopt;
  if (!nickname) return Refused(kNicknameRule);
  if (*nickname == call.account.nickname) return Refused("That is already your name.");
  if (auto refusal = Rename(call, *nickname)) return *refusal;
  const auto changed = call.tx.AccountById(call.account.id);
  if (!changed) return Failed("The server is busy. Please try again.");
  const auto [nextChange, nextRemaining] = NicknameChange(call.rules(), *changed, call.now);
  Reply r = Done("Your name is now " + *nickname + ".");
  r["cs_btn"] = nextChange;
  r["rem_time"] = nextRemaining;
  return r;
}

Reply UpdateFcm(Call& call) {
  const auto fcm = call.form.OptionalText("fcm", kMaxFcm);
  const bool plain = fcm && std::all_of(fcm->begin(), fcm->end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == ':' || c == '_' || c == '-' || c == '.';
  });
  if (!plain) return Failed("Invalid request");
  call.tx.SetFcm(call.account.id, *fcm);
  return Done("Saved.");
}

}  // namespace

std::optional<std::string> NormalisedEmail(const std::string& raw) {
  std::string email;
  for (char c : raw) email.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  const auto first = email.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  email = email.substr(first, email.find_last_not_of(' ') - first + 1);
  // local@name.tld(.tld): the shape the game's own check lets through.
  const auto at = email.find('@');
  if (at == 0 || at == std::string::npos || email.find('@', at + 1) != std::string::npos) return std::nullopt;
  for (std::size_t i = 0; i < at; ++i) {
    const char c = email[i];
    if (!IsWordChar(c) && c != '.' && c != '+' && c != '-') return std::nullopt;
  }
  const std::string domain = email.substr(at + 1);
  const auto dot = domain.find('.');
  if (dot == 0 || dot == std::string::npos) return std::nullopt;
  for (std::size_t i = 0; i < dot; ++i) {
    if (!IsWordChar(domain[i]) && domain[i] != '-') return std::nullopt;
  }
  std::size_t start = dot + 1;
  while (true) {
    const auto next = domain.find('.', start);
    const std::size_t end = next == std::string::npos ? domain.size() : next;
    const std::size_t length = end - start;
    if (length < 2 || length > 3) return std::nullopt;
    for (std::size_t i = start; i < end; ++i) {
      if (!IsWordChar(domain[i])) return std::nullopt;
    }
    if (next == std::string::npos) break;
    start = next + 1;
  }
  return email;
}

std::string IssueToken(Call& call, int64_t accountId, TokenKind kind) {
  const std::string token = RandomHex(kTokenBytes);
  if (token.empty()) return {};
  const int64_t ttl = kind == TokenKind::Session ? int64_t{call.rules().sessionTtlDays} * kDaySeconds
                                                 : int64_t{call.rules().grantTtlSeconds};
  call.tx.InsertSession({Sha256Hex(token), accountId, call.deviceId, kind, call.now, call.now + ttl});
  return token;
}

std::string DeviceKey(const std::string& deviceId) { return Sha256Hex("device:" + deviceId); }

std::optional<Account> CreateAccount(Call& call, const std::string& email, bool guest) {
  const Rules& rules = call.rules();
  Account a;
  a.email = email;
  a.deviceId = DeviceKey(call.deviceId);
  a.guest = guest;
  a.coins = rules.startCoins;
  a.cans = rules.startCans;
  a.createdAt = call.now;
  for (int attempt = 0; attempt < kCreateAttempts && a.id == 0; ++attempt) {
    a.aid = RandomHex(kAidBytes);
    a.referralCode = RandomLetters(static_cast<std::size_t>(rules.referralCodeLength));
    a.referralTransId = RandomHex(kTransIdBytes);
    if (a.aid.empty() || a.referralCode.empty() || a.referralTransId.empty()) return std::nullopt;
    a.id = call.tx.InsertAccount(a);
    // A guest made by a parallel request for the same device wins; this request is refused
    // rather than handed that guest, whose secret it has not shown.
    if (a.id == 0 && guest && call.tx.GuestByDevice(a.deviceId)) return std::nullopt;
  }
  if (a.id == 0) return std::nullopt;
  for (const std::string& key : rules.starterCharacters) {
    const CharacterTemplate* t = rules.FindCharacter(key);
    const int64_t id = call.tx.InsertCharacter({0, a.id, t->unitId, t->unitType, t->key, 0, 100, 0});
    if (a.selectedCharacter == 0) a.selectedCharacter = id;
  }
  call.tx.SetSelectedCharacter(a.id, a.selectedCharacter);
  return a;
}

void AddAccountRoutes(RouteTable& table) {
  table.Add("register_user", {Access::Open, true, RegisterUser});
  table.Add("login_user", {Access::Open, true, LoginUser});
  table.Add("validate_otp", {Access::OpenOrSession, true, ValidateOtp});
  table.Add("play_as_guest", {Access::Open, true, PlayAsGuest});
  table.Add("guest_otp", {Access::Session, true, GuestOtp});
  table.Add("update_otherdevicelogin", {Access::TakeoverGrant, true, UpdateOtherDeviceLogin});
  table.Add("check_logindetails", {Access::Session, false, CheckLoginDetails});
  table.Add("logout", {Access::Session, true, Logout});
  table.Add("update_referralandnickname", {Access::Session, true, UpdateReferralAndNickname});
  table.Add("update_nickname", {Access::Session, true, UpdateNickname});
  table.Add("update_fcm", {Access::Session, true, UpdateFcm});
}

}  // namespace tls
