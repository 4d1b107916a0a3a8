/*
 * Runs the store's operations as SQL transactions. A caller hands Run a function, which works
 * through an SqlTx that binds parameters to numbered statements and turns rows into structs.
 * Reads, and writes under the concurrent policy, run on the calling thread over a pooled
 * connection. Under the queued policy, writes wait in a queue for one writer thread, which puts
 * several into one transaction and wakes their callers once its outcome is known. After a failed
 * statement the rest of that request's statements are not sent, so the caller must judge success
 * by Run's result.
 */
#include "server/store/sql_store.hpp"

#include <charconv>
#include <cstdio>

namespace tls {

// Integers are formatted in decimal, so 42 reads as "42" from either backend. NULL and an index
// past the end both give an empty string; use IsNull where that differs from empty text.
std::string SqlRow::Text(std::size_t i) const {
  if (i >= columns.size()) return {};
  if (const auto* n = std::get_if<int64_t>(&columns[i])) return std::to_string(*n);
  if (const auto* s = std::get_if<std::string>(&columns[i])) return *s;
  return {};
}

// Only text is moved out. An integer column goes through Text and stays readable, while a text
// column must not be read again, although IsNull still reports it as present.
std::string SqlRow::Take(std::size_t i) {
  if (i < columns.size()) {
    if (auto* s = std::get_if<std::string>(&columns[i])) return std::move(*s);
  }
  return Text(i);
}

// Text is parsed as a decimal prefix: "12" gives 12. NULL, an index past the end, text that does
// not start with a number and a number too large for 64 bits all give 0, because from_chars leaves
// the value untouched on error.
int64_t SqlRow::Int(std::size_t i) const {
  if (i >= columns.size()) return 0;
  if (const auto* n = std::get_if<int64_t>(&columns[i])) return *n;
  const auto* text = std::get_if<std::string>(&columns[i]);
  int64_t value = 0;
  if (text) std::from_chars(text->data(), text->data() + text->size(), value);
  return value;
}

namespace {

using Params = std::vector<SqlValue>;

constexpr int64_t kNoRide = -1;  // a credit that is no run's: the longest ride stays as it is

// An id of 0 means none and is stored as NULL. The OTP read statements turn it back into 0 with
// COALESCE, so the struct looks the same after a round trip.
SqlValue IdOrNull(int64_t id) { return id == 0 ? SqlValue{} : SqlValue{id}; }

/// The account columns of a row, starting at column `at`.
Account ReadAccountAt(SqlRow& r, std::size_t at) {
  // The offsets follow the order of ACCOUNT_COLUMNS, 0 to 19. SESSION_ACCOUNT repeats that order
  // after four session columns, so a new or moved column has to change in both lists and here.
  Account a;
  a.id = r.Int(at + 0);
  a.aid = r.Take(at + 1);
  a.email = r.Take(at + 2);
  a.deviceId = r.Take(at + 3);
  a.guest = r.Int(at + 4) != 0;
  a.nickname = r.Take(at + 5);
  a.age = r.Take(at + 6);
  a.coins = r.Int(at + 7);
  a.cans = r.Int(at + 8);
  a.selectedCharacter = r.Int(at + 9);
  a.nicknameChangedAt = r.Int(at + 10);
  a.referralCode = r.Take(at + 11);
  a.referredBy = r.Int(at + 12);
  a.referralTransId = r.Take(at + 13);
  a.fcm = r.Take(at + 14);
  a.onboardingDone = r.Int(at + 15) != 0;
  a.highScore = r.Int(at + 16);
  a.longestDistance = r.Int(at + 17);
  a.createdAt = r.Int(at + 18);
  // A NULL leaves the field as the struct initialises it. Take alone would assign an empty string,
  // which is also what InsertAccount writes for a new account.
  if (!r.IsNull(at + 19)) a.runWindow = r.Take(at + 19);
  return a;
}

Account ReadAccount(SqlRow& r) { return ReadAccountAt(r, 0); }

Otp ReadOtp(const SqlRow& r) {
  Otp o;
  o.id = r.Int(0);
  o.email = r.Text(1);
  o.purpose = static_cast<OtpPurpose>(r.Int(2));
  o.accountId = r.Int(3);
  o.deviceId = r.Text(4);
  o.codeHash = r.Text(5);
  o.salt = r.Text(6);
  o.expiresAt = r.Int(7);
  o.tries = static_cast<int>(r.Int(8));
  o.sends = static_cast<int>(r.Int(9));
  o.sentAt = r.Int(10);
  o.windowStart = r.Int(11);
  o.used = r.Int(12) != 0;
  return o;
}

/// The character columns of a row, starting at column `at`.
Character ReadCharacterAt(SqlRow& r, std::size_t at) {
  // The offsets follow CHARACTER_COLUMNS; RunWithCharacter selects the same eight columns after
  // those of the run.
  Character c;
  c.id = r.Int(at + 0);
  c.accountId = r.Int(at + 1);
  c.unitId = r.Take(at + 2);
  c.unitType = static_cast<int>(r.Int(at + 3));
  c.templateKey = r.Take(at + 4);
  c.xp = r.Int(at + 5);
  c.energy = static_cast<int>(r.Int(at + 6));
  c.damage = static_cast<int>(r.Int(at + 7));
  return c;
}

Character ReadCharacter(SqlRow& r) { return ReadCharacterAt(r, 0); }

// ReadRun uses columns 0 to 9, so in RunWithCharacter the character starts at column 10. A column
// added to the run part of that statement must raise this number too.
constexpr std::size_t kRunColumns = 10;

ShortLink ReadShortLink(const SqlRow& r) {
  ShortLink l;
  l.id = r.Text(0);
  l.accountId = r.Int(1);
  l.longLink = r.Text(2);
  l.title = r.Text(3);
  l.description = r.Text(4);
  l.createdAt = r.Int(5);
  return l;
}

Run ReadRun(SqlRow& r) {
  Run run;
  run.gameId = r.Take(0);
  run.accountId = r.Int(1);
  run.characterId = r.Int(2);
  run.openedAt = r.Int(3);
  run.closedAt = r.Int(4);
  run.state = static_cast<RunState>(r.Int(5));
  run.dedValue = static_cast<int>(r.Int(6));
  run.cansCharged = r.Int(7) != 0;
  run.score = r.Int(8);
  run.reply = r.Take(9);
  return run;
}

MissionState ReadMission(SqlRow& r) {
  MissionState m;
  m.accountId = r.Int(0);
  m.period = r.Take(1);
  m.missionId = static_cast<int>(r.Int(2));
  m.progress = r.Take(3);
  m.status = static_cast<MissionStatus>(r.Int(4));
  m.transId = r.Take(5);
  return m;
}

// TopScores and TournamentTop select the same four columns in the same order, so one reader serves
// both. The ranking is the order of the rows, which is kept.
std::vector<RankEntry> ReadRanks(const SqlResult& result) {
  std::vector<RankEntry> out;
  for (const SqlRow& r : result.rows) {
    out.push_back({r.Int(0), r.Text(1), r.Int(2), r.Text(3)});
  }
  return out;
}

// One request's view of a transaction. It borrows the connection and neither begins nor ends the
// transaction: RunAlone or RunJob does that, and reads the failed and discarded flags after the
// work has returned.
class SqlTx final : public Tx {
 public:
  /// `connection` null: a transaction for a request that reads nothing; every statement fails.
  /// `rowLocks`: the backend lets writers run side by side, so accounts are locked row by row.
  SqlTx(SqlConnection* connection, bool rowLocks) : connection(connection), rowLocks(rowLocks) {}

  bool Failed() const { return failed; }
  bool Discarded() const { return discarded; }
  const std::string& Error() const { return error; }

  // The row lock lasts until the transaction ends, so take it before reading values that a later
  // write depends on. An id without an account locks nothing and is no error.
  void LockAccount(int64_t accountId) override {
    if (rowLocks) Q(Stmt::LockAccount, {accountId});
  }
  // Only sets a flag: later statements still run and still see the earlier changes. The rollback
  // comes after the work returns, and the caller gets StoreError::None unless a statement failed.
  void Discard() override { discarded = true; }

  // Returns 0 when a unique value is already taken, since ON CONFLICT DO NOTHING then returns no
  // row and the transaction stays usable. An empty email is stored as NULL, so AccountByEmail with
  // an empty string does not find such accounts.
  int64_t InsertAccount(const Account& a) override {
    const SqlResult r = Q(Stmt::InsertAccount,
                          {a.aid, a.email.empty() ? SqlValue{} : SqlValue{a.email}, a.deviceId, int64_t{a.guest},
                           a.nickname, a.age, a.coins, a.cans, a.referralCode, a.referralTransId, a.createdAt});
    return r.rows.empty() ? 0 : r.rows[0].Int(0);
  }
  std::optional<Account> AccountById(int64_t id) override { return One(Stmt::AccountById, {id}, ReadAccount); }
  std::optional<Account> AccountByEmail(const std::string& email) override {
    return One(Stmt::AccountByEmail, {email}, ReadAccount);
  }
  std::optional<Account> GuestByDevice(const std::string& deviceId) override {
    return One(Stmt::GuestByDevice, {deviceId}, ReadAccount);
  }
  std::optional<Account> AccountByReferralCode(const std::string& code) override {
    return One(Stmt::AccountByReferralCode, {code}, ReadAccount);
  }
  // The statement checks both balances in its WHERE clause, so either both change or neither does.
  // With 50 coins, a change of -80 would leave -30: no row matches and the result is false.
  bool AddToWallet(int64_t accountId, int64_t coins, int64_t cans) override {
    return Q(Stmt::AddToWallet, {accountId, coins, cans}).affected == 1;
  }
  void SetNickname(int64_t accountId, const std::string& nickname, int64_t changedAt) override {
    Q(Stmt::SetNickname, {accountId, nickname, changedAt});
  }
  void SetAge(int64_t accountId, const std::string& age) override { Q(Stmt::SetAge, {accountId, age}); }
  // Changes only a row that is still a guest, so a second call for the same account returns false
  // and leaves the first email in place.
  bool Register(int64_t accountId, const std::string& email) override {
    return Q(Stmt::Register, {accountId, email}).affected == 1;
  }
  void SetSelectedCharacter(int64_t accountId, int64_t characterId) override {
    Q(Stmt::SetSelectedCharacter, {accountId, characterId});
  }
  // Borrows CreditRun with values that add no coins and raise no best, so that only the onboarding
  // flag can change.
  void SetOnboardingDone(int64_t accountId) override { CreditRun(accountId, 0, 0, 0, kNoRide, true); }
  void SetFcm(int64_t accountId, const std::string& fcm) override { Q(Stmt::SetFcm, {accountId, fcm}); }
  void RaiseBests(int64_t accountId, int64_t score, int64_t distance) override {
    CreditRun(accountId, 0, score, distance, kNoRide, false);
  }
  // Returns false if the account does not exist or the coins would fall below zero; then neither
  // the bests nor the onboarding flag change, as one statement writes them all.
  bool CreditRun(int64_t accountId, int64_t coins, int64_t score, int64_t distance, int64_t rideSeconds,
                 bool onboardingDone) override {
    const Stmt id = score > 0 ? Stmt::CreditRun : Stmt::CreditRunBelowBest;
    return Q(id, {accountId, coins, score, distance, int64_t{onboardingDone}, rideSeconds}).affected == 1;
  }
  // The first referrer stays: the update needs referred_by to be NULL, so a later call returns
  // false.
  bool SetReferredBy(int64_t accountId, int64_t referrer) override {
    return Q(Stmt::SetReferredBy, {accountId, referrer}).affected == 1;
  }
  void SetReferralTransId(int64_t accountId, const std::string& transId) override {
    Q(Stmt::SetReferralTransId, {accountId, transId});
  }

  bool InsertSession(const Session& s) override {
    return Q(Stmt::InsertSession, {s.tokenHash, s.accountId, s.deviceId, int64_t{static_cast<int>(s.kind)},
                                   s.createdAt, s.expiresAt})
               .affected == 1;
  }
  // A session counts as live while it is not revoked and expires_at is greater than `now`; one
  // that expires exactly at `now` is not found.
  std::optional<Session> LiveSession(const std::string& tokenHash, int64_t now) override {
    auto found = LiveSessionAccount(tokenHash, now, false);
    if (!found) return std::nullopt;
    return std::move(found->session);
  }
  std::optional<SessionAccount> LiveSessionAccount(const std::string& tokenHash, int64_t now,
                                                   bool lockAccount) override {
    const Stmt id = lockAccount && rowLocks ? Stmt::SessionAccountForUpdate : Stmt::SessionAccount;
    // Columns 0 to 3 belong to the session and the account starts at 4. The account is read first
    // because the session takes its account id from it; the token hash comes from the argument, as
    // the row does not carry it.
    return One(id, {tokenHash, now}, [&](SqlRow& r) {
      Account account = ReadAccountAt(r, 4);
      Session session{tokenHash, account.id, r.Take(0), static_cast<TokenKind>(r.Int(1)), r.Int(2), r.Int(3)};
      return SessionAccount{std::move(session), std::move(account)};
    });
  }
  void RevokeSession(const std::string& tokenHash) override { Q(Stmt::RevokeSession, {tokenHash}); }
  void RevokeAccountSessions(int64_t accountId) override { Q(Stmt::RevokeAccountSessions, {accountId}); }
  bool HasSessionOnOtherDevice(int64_t accountId, const std::string& deviceId, int64_t now) override {
    return !Q(Stmt::OtherDeviceSession, {accountId, deviceId, now}).rows.empty();
  }

  int64_t InsertOtp(const Otp& o) override {
    const SqlResult r = Q(Stmt::InsertOtp, {o.email, int64_t{static_cast<int>(o.purpose)}, IdOrNull(o.accountId),
                                            o.deviceId, o.codeHash, o.salt, o.expiresAt, int64_t{o.tries},
                                            int64_t{o.sends}, o.sentAt, o.windowStart, int64_t{o.used}});
    return r.rows.empty() ? 0 : r.rows[0].Int(0);
  }
  std::optional<Otp> LatestOtp(const std::string& email) override { return One(Stmt::LatestOtp, {email}, ReadOtp); }
  // The email is not among the bound values: a row keeps the address it was inserted with, while
  // the code, counters and times are replaced together.
  void UpdateOtp(const Otp& o) override {
    Q(Stmt::UpdateOtp, {o.id, int64_t{static_cast<int>(o.purpose)}, IdOrNull(o.accountId), o.deviceId, o.codeHash,
                        o.salt, o.expiresAt, int64_t{o.tries}, int64_t{o.sends}, o.sentAt, o.windowStart,
                        int64_t{o.used}});
  }

  // Returns 0 if the insert hits a unique value that exists, without failing the transaction; the
  // caller can then read the existing row.
  int64_t InsertCharacter(const Character& c) override {
    const SqlResult r = Q(Stmt::InsertCharacter, {c.accountId, c.unitId, int64_t{c.unitType}, c.templateKey, c.xp,
                                                  int64_t{c.energy}, int64_t{c.damage}});
    return r.rows.empty() ? 0 : r.rows[0].Int(0);
  }
  std::vector<Character> CharactersOf(int64_t accountId) override {
    return All(Stmt::CharactersOf, {accountId}, ReadCharacter);
  }
  std::optional<Character> CharacterById(int64_t id) override { return One(Stmt::CharacterById, {id}, ReadCharacter); }
  std::optional<Character> CharacterByUnit(int64_t accountId, const std::string& unitId, int unitType) override {
    return One(Stmt::CharacterByUnit, {accountId, unitId, int64_t{unitType}}, ReadCharacter);
  }
  void UpdateCharacter(const Character& c) override {
    Q(Stmt::UpdateCharacter, {c.id, c.xp, int64_t{c.energy}, int64_t{c.damage}});
  }

  // The statement writes state 0 itself, so a new run is open whatever r.state says. The closing
  // time, score and reply in `r` are not stored here either.
  bool InsertRun(const Run& r) override {
    return Q(Stmt::InsertRun, {r.gameId, r.accountId, r.characterId, r.openedAt, int64_t{r.dedValue}}).affected == 1;
  }
  std::optional<Run> RunById(const std::string& gameId) override { return One(Stmt::RunById, {gameId}, ReadRun); }
  std::optional<RunCharacter> RunWithCharacter(const std::string& gameId) override {
    return One(Stmt::RunWithCharacter, {gameId}, [](SqlRow& r) {
      RunCharacter out{ReadRun(r), std::nullopt};
      // The LEFT JOIN gives NULLs when the run's character row does not exist. Its id is the first
      // character column, so a NULL there means that the run comes back without a character.
      if (!r.IsNull(kRunColumns)) out.character = ReadCharacterAt(r, kRunColumns);
      return out;
    });
  }
  void AbandonOpenRuns(int64_t accountId, int64_t now) override {
    // Usually there is none: the last run's result closed it.
    for (const SqlRow& r : Q(Stmt::OpenRunsOf, {accountId}).rows) Q(Stmt::AbandonOpenRuns, {r.Text(0), now});
  }
  // Matches only a run in state 0. A second result for the same game therefore returns false,
  // which lets the caller credit a run once.
  bool CloseRun(const Run& r) override {
    return Q(Stmt::CloseRun, {r.gameId, int64_t{static_cast<int>(r.state)}, r.closedAt, r.score, r.reply}).affected ==
           1;
  }
  // True for one call per run: the flag must still be 0 and the run open. A repeated charge
  // changes nothing and returns false.
  bool ChargeRun(const std::string& gameId) override { return Q(Stmt::ChargeRun, {gameId}).affected == 1; }

  std::vector<MissionState> MissionStates(int64_t accountId, const std::string& period) override {
    return All(Stmt::MissionStates, {accountId, period}, ReadMission);
  }
  // Reads the periods in pairs: three periods take two statements, (p0, p1) and (p2, NULL). An
  // empty list sends none. The same period twice in the list gives its rows twice, since nothing
  // removes duplicates.
  std::vector<MissionState> MissionStatesOfPeriods(int64_t accountId, const std::vector<std::string>& periods) override {
    constexpr std::size_t kPerRead = 2;  // the statement's periods
    std::vector<MissionState> out;
    for (std::size_t from = 0; from < periods.size(); from += kPerRead) {
      Params params{accountId};
      for (std::size_t i = from; i < from + kPerRead; ++i) {
        params.push_back(i < periods.size() ? SqlValue{periods[i]} : SqlValue{});  // NULL matches no period
      }
      for (SqlRow& r : Q(Stmt::MissionStatesOfPeriods, params).rows) out.push_back(ReadMission(r));
    }
    return out;
  }
  bool InsertMissionState(const MissionState& m) override {
    return Q(Stmt::InsertMissionState, {m.accountId, m.period, int64_t{m.missionId}, m.progress,
                                        int64_t{static_cast<int>(m.status)}, m.transId})
               .affected == 1;
  }
  std::optional<MissionState> MissionByTransId(int64_t accountId, const std::string& transId) override {
    return One(Stmt::MissionByTransId, {accountId, transId}, ReadMission);
  }
  void UpdateMissionProgress(const MissionState& m) override {
    Q(Stmt::UpdateMissionProgress,
      {m.accountId, m.period, int64_t{m.missionId}, m.progress, int64_t{static_cast<int>(m.status)}});
  }
  // Moves the status only if it still equals `from`. When two requests try the same step, the
  // second finds the new status, matches no row and gets false.
  bool SetMissionStatus(int64_t accountId, const std::string& transId, MissionStatus from, MissionStatus to) override {
    return Q(Stmt::SetMissionStatus,
             {accountId, transId, int64_t{static_cast<int>(from)}, int64_t{static_cast<int>(to)}})
               .affected == 1;
  }

  std::map<int, int> UpgradeLevels(int64_t accountId) override {
    std::map<int, int> out;
    for (const SqlRow& r : Q(Stmt::UpgradeLevels, {accountId}).rows) {
      out[static_cast<int>(r.Int(0))] = static_cast<int>(r.Int(1));
    }
    return out;
  }
  // Compare and set for a level that may have no row yet. From 0 to 1 without a row, the insert
  // stores 0 and the update makes it 1. If the row already holds 2, the insert is ignored, the
  // update matches nothing and the result is false.
  bool SetUpgradeLevel(int64_t accountId, int upgradeId, int from, int to) override {
    Q(Stmt::InsertUpgrade, {accountId, int64_t{upgradeId}, int64_t{from}});
    return Q(Stmt::SetUpgradeLevel, {accountId, int64_t{upgradeId}, int64_t{from}, int64_t{to}}).affected == 1;
  }

  int PurchaseCount(int64_t accountId, const std::string& productId, const std::string& period) override {
    const SqlResult r = Q(Stmt::PurchaseCount, {accountId, productId, period});
    return r.rows.empty() ? 0 : static_cast<int>(r.rows[0].Int(0));
  }
  // The first purchase of a product in a period inserts a count of 1 and later ones add 1 to it,
  // in a single statement, so the caller need not read the count before.
  void AddPurchase(int64_t accountId, const std::string& productId, const std::string& period) override {
    Q(Stmt::AddPurchase, {accountId, productId, period});
  }

  std::optional<std::string> StoredReply(int64_t accountId, const std::string& endpoint,
                                         const std::string& reqId) override {
    return One(Stmt::StoredReply, {accountId, endpoint, reqId}, [](const SqlRow& r) { return r.Text(0); });
  }
  // A reply already stored under the same account, endpoint and request id stays as it is; the new
  // one is dropped without an error.
  void StoreReply(int64_t accountId, const std::string& endpoint, const std::string& reqId, const std::string& reply,
                  int64_t now) override {
    Q(Stmt::StoreReply, {accountId, endpoint, reqId, reply, now});
  }

  void InsertReferral(int64_t referrer, int64_t referee, int64_t bonus, int64_t now) override {
    Q(Stmt::InsertReferral, {referrer, referee, bonus, now});
  }
  int64_t ReferralCount(int64_t referrer) override { return ReferralSummary(referrer).count; }
  int64_t UnclaimedReferralBonus(int64_t referrer) override { return ReferralSummary(referrer).unclaimed; }
  // The count covers claimed and unclaimed referrals alike, while the sum covers only those not
  // yet claimed.
  ReferralTotals ReferralSummary(int64_t referrer) override {
    const SqlResult r = Q(Stmt::ReferralSummary, {referrer});
    return r.rows.empty() ? ReferralTotals{} : ReferralTotals{r.rows[0].Int(0), r.rows[0].Int(1)};
  }
  // The update returns the bonus of just those rows it marked. Two open referrals of 50 give 100,
  // and the next call gives 0. Marking and summing come from one statement, so no referral can
  // slip in between.
  int64_t ClaimReferralBonus(int64_t referrer) override {
    int64_t sum = 0;
    for (const SqlRow& r : Q(Stmt::ClaimReferralBonus, {referrer}).rows) sum += r.Int(0);
    return sum;
  }

  std::vector<RankEntry> TopScores(int limit) override { return ReadRanks(Q(Stmt::TopScores, {int64_t{limit}})); }
  // The account counts itself, so the leader gets 1 without an addition here. An account without a
  // score above 0 gets 0.
  int64_t TopScoreRank(int64_t accountId) override { return Scalar(Stmt::TopScoreRank, {accountId}); }
  std::vector<RankEntry> TournamentTop(int64_t from, int64_t to, int limit) override {
    return ReadRanks(Q(Stmt::TournamentTop, {from, to, int64_t{limit}}));
  }
  // MAX over no runs still gives one row, holding NULL. It becomes -1, so that no finished run in
  // the period stays distinct from a finished run with score 0.
  int64_t TournamentScore(int64_t accountId, int64_t from, int64_t to) override {
    const SqlResult r = Q(Stmt::TournamentScore, {accountId, from, to});
    return r.rows.empty() || r.rows[0].IsNull(0) ? -1 : r.rows[0].Int(0);
  }
  // Counts the accounts ahead, then adds one; on equal scores the lower id is ahead. For account 5
  // with 700, against account 7 with 900 and account 3 with 700, two are ahead and the rank is 3.
  int64_t TournamentRank(int64_t accountId, int64_t score, int64_t from, int64_t to) override {
    return Scalar(Stmt::TournamentRank, {accountId, score, from, to}) + 1;
  }

  // An unknown account and one without a hash both give an empty string, so the caller must not
  // treat empty as a hash to compare with.
  std::string GuestSecretHash(int64_t accountId) override {
    return One(Stmt::GuestSecretHash, {accountId}, [](const SqlRow& r) { return r.Text(0); }).value_or("");
  }
  bool SetGuestDevice(int64_t accountId, const std::string& deviceHash, const std::string& secretHash) override {
    return Q(Stmt::SetGuestDevice, {accountId, deviceHash, secretHash}).affected == 1;
  }
  void RecordGuestSignup(const std::string& addressHash, const std::string& deviceHash, int64_t now) override {
    Q(Stmt::RecordGuestSignup, {addressHash, deviceHash, now});
  }
  int64_t GuestSignupsFromAddress(const std::string& addressHash, int64_t since) override {
    return Scalar(Stmt::GuestSignupsFromAddress, {addressHash, since});
  }
  int64_t GuestSignupsFromDevice(const std::string& deviceHash, int64_t since) override {
    return Scalar(Stmt::GuestSignupsFromDevice, {deviceHash, since});
  }
  std::vector<std::pair<int64_t, int64_t>> RunOpensBySecond(int64_t accountId, int64_t since) override {
    return All(Stmt::RunOpensBySecond, {accountId, since},
               [](const SqlRow& r) { return std::pair<int64_t, int64_t>{r.Int(0), r.Int(1)}; });
  }
  void SetRunWindow(int64_t accountId, const std::string& window) override {
    Q(Stmt::SetRunWindow, {accountId, window});
  }
  bool HasFinishedRun(int64_t accountId, int64_t minSeconds) override {
    return !Q(Stmt::HasFinishedRun, {accountId, minSeconds}).rows.empty();
  }
  int64_t PaidReferralsSince(int64_t referrer, int64_t since) override {
    return Scalar(Stmt::PaidReferralsSince, {referrer, since});
  }
  std::optional<Otp> LatestOtpForDevice(const std::string& email, const std::string& deviceId) override {
    return One(Stmt::LatestOtpForDevice, {email, deviceId}, ReadOtp);
  }
  int64_t OtpSendsSince(const std::string& email, int64_t since) override {
    return Scalar(Stmt::OtpSendsSince, {email, since});
  }
  bool InsertShortLink(const ShortLink& l) override {
    return Q(Stmt::InsertShortLink, {l.id, l.accountId, l.longLink, l.title, l.description, l.createdAt}).affected == 1;
  }
  std::optional<ShortLink> ShortLinkById(const std::string& id) override {
    return One(Stmt::ShortLinkById, {id}, ReadShortLink);
  }
  std::optional<ShortLink> ShortLinkOf(int64_t accountId, const std::string& longLink) override {
    return One(Stmt::ShortLinkOf, {accountId, longLink}, ReadShortLink);
  }
  int64_t ShortLinksSince(int64_t accountId, int64_t since) override {
    return Scalar(Stmt::ShortLinksSince, {accountId, since});
  }

 private:
  // The gate for the statements of a transaction. The first failure is remembered with its error,
  // and from then on calls return an empty result without reaching the connection. Methods that
  // return false, 0 or nothing may thus hide a failure, which Run reports at the end. A Conflict
  // counts as a failure too.
  SqlResult Q(Stmt id, const Params& params) {
    if (failed) return {};
    if (!connection) {
      failed = true;
      error = "statement run by a request that was to read nothing";
      return {};
    }
    SqlResult r = connection->Query(static_cast<int>(id), params);
    if (r.status != SqlStatus::Ok) {
      failed = true;
      error = r.error;
      return {};
    }
    return r;
  }
  int64_t Scalar(Stmt id, const Params& params) {
    const SqlResult r = Q(id, params);
    return r.rows.empty() ? 0 : r.rows[0].Int(0);
  }
  // Reads at most the first row. No row and a failed statement look alike here. The reader gets a
  // mutable row so that it can move the strings out with Take.
  template <typename Read>
  auto One(Stmt id, const Params& params, Read read) -> std::optional<decltype(read(std::declval<SqlRow&>()))> {
    SqlResult r = Q(id, params);
    if (r.rows.empty()) return std::nullopt;
    return read(r.rows[0]);
  }
  template <typename Read>
  auto All(Stmt id, const Params& params, Read read) -> std::vector<decltype(read(std::declval<SqlRow&>()))> {
    std::vector<decltype(read(std::declval<SqlRow&>()))> out;
    // The range-for keeps the whole result alive, because `rows` is a member of the temporary that
    // Q returns. A function returning a reference into the result would not extend its life in
    // this way.
    for (SqlRow& r : Q(id, params).rows) out.push_back(read(r));
    return out;
  }

  SqlConnection* connection;
  bool rowLocks;
  bool failed = false;
  bool discarded = false;
  std::string error;
};

}  // namespace

SqlStore::SqlStore(SqlDialect dialect, WriterPolicy writers, ConnectionFactory factory, std::string description)
    : dialect(dialect), writers(writers), factory(std::move(factory)), description(std::move(description)) {
  // Started in the body, when the members are constructed, because WriterLoop uses the queue and
  // its mutex at once.
  if (writers == WriterPolicy::Queued) writerThread = std::thread([this] { WriterLoop(); });
}

// Hands over a pooled connection, the last one returned first, or opens a new one. The pool lock
// is released before the factory runs, so a slow connect does not hold up other requests. Returns
// null if connecting fails.
std::unique_ptr<SqlConnection> SqlStore::Acquire() {
  {
    std::lock_guard lock(poolMutex);
    if (!pool.empty()) {
      auto connection = std::move(pool.back());
      pool.pop_back();
      return connection;
    }
  }
  std::string error;
  // Under a queued writer the pool serves reads only.
  auto connection = factory(writers == WriterPolicy::Concurrent, error);
  if (!connection) std::fprintf(stderr, "store: cannot connect: %s\n", error.c_str());
  return connection;
}

// Only a connection whose transaction has ended may come back; otherwise the next request's BEGIN
// would run inside the old transaction.
void SqlStore::Release(std::unique_ptr<SqlConnection> connection) {
  std::lock_guard lock(poolMutex);
  pool.push_back(std::move(connection));
}

StoreError SqlStore::Run(TxMode mode, const std::function<void(Tx&)>& work) {
  switch (mode) {
    case TxMode::NoData: {
      // A request that reads nothing gets a transaction without a connection: any statement fails.
      SqlTx tx(nullptr, false);
      work(tx);
      return tx.Failed() ? StoreError::Unavailable : StoreError::None;
    }
    case TxMode::Read:
      return RunAlone(false, work);
    case TxMode::Write:
      return writers == WriterPolicy::Queued ? RunQueued(work) : RunAlone(true, work);
  }
  return StoreError::Unavailable;
}

// If the work throws, the exception passes through to the caller and the connection is destroyed
// with its transaction still open, instead of going back to the pool.
StoreError SqlStore::RunAlone(bool write, const std::function<void(Tx&)>& work) {
  auto connection = Acquire();
  if (!connection) return StoreError::Unavailable;
  // BEGIN IMMEDIATE takes SQLite's write lock at the start. With a plain BEGIN, a transaction that
  // reads first could be refused the lock at its first write, after work has been done.
  const char* begin = dialect == SqlDialect::Sqlite ? (write ? "BEGIN IMMEDIATE" : "BEGIN") : "BEGIN";
  if (connection->Exec(begin).status != SqlStatus::Ok) {
    // A connection that cannot start a transaction is dropped rather than returned to the pool.
    return StoreError::Unavailable;
  }
  SqlTx tx(connection.get(), dialect == SqlDialect::Postgres);
  work(tx);
  if (tx.Failed() || tx.Discarded()) {
    if (tx.Failed()) std::fprintf(stderr, "store: transaction failed: %s\n", tx.Error().c_str());
    const bool rolledBack = connection->Exec("ROLLBACK").status == SqlStatus::Ok;
    // A connection that could not roll back is in an unknown state, so it is closed by leaving
    // scope.
    if (rolledBack) Release(std::move(connection));
    return tx.Failed() ? StoreError::Unavailable : StoreError::None;
  }
  if (connection->Exec("COMMIT").status != SqlStatus::Ok) {
    connection->Exec("ROLLBACK");
    return StoreError::Unavailable;
  }
  Release(std::move(connection));
  return StoreError::None;
}

// The queue holds a pointer to a job on the caller's stack, so this must not return before the job
// is finished. The state is tested under the job's mutex, so a result set before the wait begins
// is not missed.
void SqlStore::Submit(Job& job) {
  {
    std::lock_guard lock(queueMutex);
    queue.push_back(&job);
  }
  queueSignal.notify_one();
  {
    std::unique_lock lock(job.mutex);
    job.finished.wait(lock, [&] { return job.state != Job::kPending; });
  }
  // Passes the wake-up on to at most two other jobs of the batch. They are still waiting, so their
  // pointers are valid; Finish is the last access to them.
  for (Job* next : job.wakes) {
    if (next) Finish(next, next->outcome);
  }
}

StoreError SqlStore::RunQueued(const std::function<void(Tx&)>& work) {
  Job job;
  job.work = &work;
  Submit(job);
  // The exception was caught on the writer thread and is thrown again here, so the caller sees it
  // as if the work had run on its own thread.
  if (job.exception) std::rethrow_exception(job.exception);
  return job.state == Job::kDone ? StoreError::None : StoreError::Unavailable;
}

// Runs the task on the writer thread while no write transaction is open there, and returns when it
// is done. It needs the queued policy: without a writer thread, nothing would take the job from
// the queue.
void SqlStore::BetweenWrites(const std::function<void()>& task) {
  Job job;
  job.between = &task;
  Submit(job);
}

void SqlStore::Finish(Job* job, int state) {
  // Notified under the lock: once it is released the waiting request may return and end the job.
  std::lock_guard lock(job->mutex);
  job->state = state;
  job->finished.notify_one();
}

// Sets the outcomes and wake-up links for the whole batch before waking the first job. With six
// jobs, 0 wakes 1 and 2, 1 wakes 3 and 4, and 2 wakes 5, so the writer wakes only one thread
// itself.
void SqlStore::FinishBatch(const std::vector<Job*>& batch, bool committed) {
  if (batch.empty()) return;
  const std::size_t n = batch.size();
  for (std::size_t i = 0; i < n; ++i) {
    Job* job = batch[i];
    job->outcome = committed && !job->failed ? Job::kDone : Job::kFailed;
    // A job's thread may return as soon as its state is set, so only the thread that sets a
    // state may touch that job: each job is woken by exactly one other, as in a binary heap.
    job->wakes[0] = 2 * i + 1 < n ? batch[2 * i + 1] : nullptr;
    job->wakes[1] = 2 * i + 2 < n ? batch[2 * i + 2] : nullptr;
  }
  Finish(batch[0], batch[0]->outcome);
}

// Runs one request inside the batch's transaction, behind a savepoint, so that its failure does
// not undo its neighbours. The result tells whether the transaction is still usable, not whether
// the request succeeded; that is in job.failed.
bool SqlStore::RunJob(Job& job) {
  if (writer->Exec("SAVEPOINT request").status != SqlStatus::Ok) return false;
  SqlTx tx(writer.get(), dialect == SqlDialect::Postgres);
  try {
    (*job.work)(tx);
  } catch (...) {
    // An exception must not leave the writer thread, where it would end the process. It is kept
    // for RunQueued.
    job.exception = std::current_exception();
  }
  if (job.exception || tx.Failed() || tx.Discarded()) {
    if (tx.Failed()) std::fprintf(stderr, "store: transaction failed: %s\n", tx.Error().c_str());
    // A failed statement may have ended the whole transaction (I/O error, full disk): then every
    // request of the batch fails, and none of them has been answered yet.
    if (writer->Exec("ROLLBACK TO request").status != SqlStatus::Ok) return false;
  }
  // Needed after a rollback too: ROLLBACK TO undoes the changes but leaves the savepoint open, and
  // the next request's savepoint would nest inside it.
  if (writer->Exec("RELEASE request").status != SqlStatus::Ok) return false;
  // A discarded request is not a failed one: its changes are gone, but its caller gets
  // StoreError::None.
  job.failed = tx.Failed() || job.exception;
  return true;
}

void SqlStore::WriterLoop() {
  std::vector<Job*> batch;
  for (;;) {
    Job* next = nullptr;
    {
      std::unique_lock lock(queueMutex);
      // Stopping does not end the loop while requests are queued; they are still served first.
      queueSignal.wait(lock, [&] { return stopping || !queue.empty(); });
      if (queue.empty()) return;  // stopping, and every request has been answered
      next = queue.front();
      queue.pop_front();
    }
    if (next->between) {
      (*next->between)();
      Finish(next, Job::kDone);
      continue;
    }
    if (!writer) {
      std::string error;
      writer = factory(true, error);
      if (!writer) std::fprintf(stderr, "store: cannot connect: %s\n", error.c_str());
    }
    if (!writer || writer->Exec("BEGIN IMMEDIATE").status != SqlStatus::Ok) {
      writer.reset();  // reopened for the next request
      Finish(next, Job::kFailed);
      continue;
    }
    // One transaction for this request and every write request that queued meanwhile, up to a
    // batch: one commit instead of many.
    bool sound = true;
    // The pointers of the previous batch may refer to jobs that have ended, so they are dropped
    // before the new batch is filled.
    batch.clear();
    while (next) {
      batch.push_back(next);
      // The job that broke the transaction is already in the batch, so it is refused and woken
      // with the others.
      if (!(sound = RunJob(*next))) break;
      next = nullptr;
      if (batch.size() < static_cast<std::size_t>(kMaxBatchJobs)) {
        std::lock_guard lock(queueMutex);
        // The batch takes what is queued now and does not wait for more. A between-writes task at
        // the front ends it, so that task runs after the commit and keeps its place in the queue.
        if (!queue.empty() && !queue.front()->between) {
          next = queue.front();
          queue.pop_front();
        }
      }
    }
    const bool committed = sound && writer->Exec("COMMIT").status == SqlStatus::Ok;
    if (!committed) {
      writer->Exec("ROLLBACK");
      std::fprintf(stderr, "store: write transaction lost; %zu requests refused\n", batch.size());
      writer.reset();
    }
    // Callers are woken before AfterCommit, so its work does not delay their answers, though it
    // does hold up the next batch.
    FinishBatch(batch, committed);
    if (committed) AfterCommit(*writer);
  }
}

// Returns once the queue is drained and the thread has ended. Without a running thread it does
// nothing, so it may be called again. The flag is set under the queue's mutex so that the writer
// cannot miss it between its test and its wait.
void SqlStore::StopWriter() {
  if (!writerThread.joinable()) return;
  {
    std::lock_guard lock(queueMutex);
    stopping = true;
  }
  queueSignal.notify_all();
  writerThread.join();
}

// The thread has to be joined before the queue, mutexes and writer connection it uses are
// destroyed.
SqlStore::~SqlStore() { StopWriter(); }

}  // namespace tls
