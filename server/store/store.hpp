#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tls {

struct Account {
  int64_t id = 0;
  std::string aid;       // public account id
  std::string email;     // empty for guests
  std::string deviceId;  // the device a guest account belongs to
  bool guest = true;
  std::string nickname;
  std::string age;
  int64_t coins = 0;
  int64_t cans = 0;
  int64_t selectedCharacter = 0;
  int64_t nicknameChangedAt = 0;
  std::string referralCode;
  int64_t referredBy = 0;
  std::string referralTransId;
  std::string fcm;
  bool onboardingDone = false;
  int64_t highScore = 0;
  int64_t longestDistance = 0;
  int64_t createdAt = 0;
  /// The runs opened in the last minute (a `RunWindow`'s text); nothing for an account whose runs
  /// were opened before the server kept one.
  std::optional<std::string> runWindow;
};

/// A short address that stands for a long link to the game's web site, with what its preview shows.
struct ShortLink {
  std::string id;
  int64_t accountId = 0;
  std::string longLink;
  std::string title;
  std::string description;
  int64_t createdAt = 0;
};

enum class TokenKind { Session = 1, TakeoverGrant = 2 };

struct Session {
  std::string tokenHash;
  int64_t accountId = 0;
  std::string deviceId;
  TokenKind kind = TokenKind::Session;
  int64_t createdAt = 0;
  int64_t expiresAt = 0;
};

enum class OtpPurpose { Register = 1, Login = 2, Link = 3 };

struct Otp {
  int64_t id = 0;
  std::string email;
  OtpPurpose purpose = OtpPurpose::Login;
  int64_t accountId = 0;  // the guest that links, for Link
  std::string deviceId;
  std::string codeHash;
  std::string salt;
  int64_t expiresAt = 0;
  int tries = 0;
  int sends = 0;
  int64_t sentAt = 0;
  int64_t windowStart = 0;
  bool used = false;
};

struct Character {
  int64_t id = 0;
  int64_t accountId = 0;
  std::string unitId;
  int unitType = 0;
  std::string templateKey;
  int64_t xp = 0;
  int energy = 100;
  int damage = 0;
};

enum class RunState { Open = 0, Accepted = 1, Rejected = 2, Abandoned = 3 };

struct Run {
  std::string gameId;
  int64_t accountId = 0;
  int64_t characterId = 0;
  int64_t openedAt = 0;
  int64_t closedAt = 0;
  RunState state = RunState::Open;
  int dedValue = 0;
  bool cansCharged = false;
  int64_t score = 0;
  std::string reply;  // the stored update_score reply of an accepted run
};

enum class MissionStatus { Open = 1, Claimable = 2, Claimed = 3 };

struct MissionState {
  int64_t accountId = 0;
  std::string period;
  int missionId = 0;
  std::string progress;  // JSON object: kind -> key -> count, or kind -> value
  MissionStatus status = MissionStatus::Open;
  std::string transId;
};

struct RankEntry {
  int64_t accountId = 0;
  std::string nickname;
  int64_t score = 0;
  std::string characterKey;  // catalogue key of the selected character, for the badge
};

/// A live session with the account it belongs to, read together.
struct SessionAccount {
  Session session;
  Account account;
};

/// A run with the character it was opened for (none when that character is gone).
struct RunCharacter {
  Run run;
  std::optional<Character> character;
};

struct ReferralTotals {
  int64_t count = 0;      // every referral the account made
  int64_t unclaimed = 0;  // coins of the bonuses not yet claimed
};

/// Repositories of one transaction. A failed statement marks the transaction failed; later calls
/// return empty results and the transaction is rolled back, so callers never act on partial writes.
class Tx {
 public:
  virtual ~Tx() = default;

  /// Serialises concurrent writers of one account until the transaction ends.
  virtual void LockAccount(int64_t accountId) = 0;
  /// Discards this transaction's writes when it ends (a refusal after a partial write; not an error).
  virtual void Discard() = 0;

  virtual int64_t InsertAccount(const Account& account) = 0;  // returns the id, 0 on conflict
  virtual std::optional<Account> AccountById(int64_t id) = 0;
  virtual std::optional<Account> AccountByEmail(const std::string& email) = 0;
  virtual std::optional<Account> GuestByDevice(const std::string& deviceId) = 0;
  virtual std::optional<Account> AccountByReferralCode(const std::string& code) = 0;
  /// Adds the deltas unless a balance would fall below zero; false then.
  virtual bool AddToWallet(int64_t accountId, int64_t coins, int64_t cans) = 0;
  virtual void SetNickname(int64_t accountId, const std::string& nickname, int64_t changedAt) = 0;
  virtual void SetAge(int64_t accountId, const std::string& age) = 0;
  /// Turns a guest into a registered account; false when the address is taken.
  virtual bool Register(int64_t accountId, const std::string& email) = 0;
  virtual void SetSelectedCharacter(int64_t accountId, int64_t characterId) = 0;
  virtual void SetOnboardingDone(int64_t accountId) = 0;
  virtual void SetFcm(int64_t accountId, const std::string& fcm) = 0;
  virtual void RaiseBests(int64_t accountId, int64_t score, int64_t distance) = 0;
  /// Credits an accepted run in one write: its coins, the bests it raises (the longest ride, in
  /// seconds from its opening to its result, among them), and the end of the onboarding when
  /// `onboardingDone`. False when the balance would fall below zero. A `score` of 0 (a run that
  /// does not beat the best) leaves the high score and its index untouched.
  virtual bool CreditRun(int64_t accountId, int64_t coins, int64_t score, int64_t distance, int64_t rideSeconds,
                         bool onboardingDone) = 0;
  /// Records who referred the account; false when it already has a referrer.
  virtual bool SetReferredBy(int64_t accountId, int64_t referrer) = 0;
  virtual void SetReferralTransId(int64_t accountId, const std::string& transId) = 0;

  virtual bool InsertSession(const Session& session) = 0;
  virtual std::optional<Session> LiveSession(const std::string& tokenHash, int64_t now) = 0;
  /// The live session of a token with its account. `lockAccount`: the account is also held
  /// against other writers until the transaction ends, as `LockAccount` holds it.
  virtual std::optional<SessionAccount> LiveSessionAccount(const std::string& tokenHash, int64_t now,
                                                           bool lockAccount) = 0;
  virtual void RevokeSession(const std::string& tokenHash) = 0;
  virtual void RevokeAccountSessions(int64_t accountId) = 0;
  virtual bool HasSessionOnOtherDevice(int64_t accountId, const std::string& deviceId, int64_t now) = 0;

  virtual int64_t InsertOtp(const Otp& otp) = 0;
  virtual std::optional<Otp> LatestOtp(const std::string& email) = 0;
  virtual void UpdateOtp(const Otp& otp) = 0;  // code, expiry, counters, purpose, device, used

  virtual int64_t InsertCharacter(const Character& character) = 0;  // 0 when already owned
  virtual std::vector<Character> CharactersOf(int64_t accountId) = 0;
  virtual std::optional<Character> CharacterById(int64_t id) = 0;
  virtual std::optional<Character> CharacterByUnit(int64_t accountId, const std::string& unitId, int unitType) = 0;
  virtual void UpdateCharacter(const Character& character) = 0;  // xp, energy, damage

  virtual bool InsertRun(const Run& run) = 0;
  virtual std::optional<Run> RunById(const std::string& gameId) = 0;
  /// The run and its character in one read.
  virtual std::optional<RunCharacter> RunWithCharacter(const std::string& gameId) = 0;
  virtual void AbandonOpenRuns(int64_t accountId, int64_t now) = 0;
  /// Closes an open run; false when it was no longer open.
  virtual bool CloseRun(const Run& run) = 0;
  /// Marks the run's continue as paid; false when it had been paid already.
  virtual bool ChargeRun(const std::string& gameId) = 0;

  virtual std::vector<MissionState> MissionStates(int64_t accountId, const std::string& period) = 0;
  /// The mission states of several periods in one read, in no particular order.
  virtual std::vector<MissionState> MissionStatesOfPeriods(int64_t accountId,
                                                           const std::vector<std::string>& periods) = 0;
  virtual bool InsertMissionState(const MissionState& state) = 0;
  virtual std::optional<MissionState> MissionByTransId(int64_t accountId, const std::string& transId) = 0;
  virtual void UpdateMissionProgress(const MissionState& state) = 0;  // progress and status
  /// Moves a mission from one status to another; false when it was not in `from`.
  virtual bool SetMissionStatus(int64_t accountId, const std::string& transId, MissionStatus from,
                                MissionStatus to) = 0;

  virtual std::map<int, int> UpgradeLevels(int64_t accountId) = 0;
  /// Moves an upgrade from level `from` to `to`; false when it was not at `from`.
  virtual bool SetUpgradeLevel(int64_t accountId, int upgradeId, int from, int to) = 0;

  virtual int PurchaseCount(int64_t accountId, const std::string& productId, const std::string& period) = 0;
  virtual void AddPurchase(int64_t accountId, const std::string& productId, const std::string& period) = 0;

  virtual std::optional<std::string> StoredReply(int64_t accountId, const std::string& endpoint,
                                                 const std::string& reqId) = 0;
  virtual void StoreReply(int64_t accountId, const std::string& endpoint, const std::string& reqId,
                          const std::string& reply, int64_t now) = 0;

  virtual void InsertReferral(int64_t referrer, int64_t referee, int64_t bonus, int64_t now) = 0;
  virtual int64_t ReferralCount(int64_t referrer) = 0;
  virtual int64_t UnclaimedReferralBonus(int64_t referrer) = 0;
  virtual ReferralTotals ReferralSummary(int64_t referrer) = 0;
  virtual int64_t ClaimReferralBonus(int64_t referrer) = 0;  // returns the coins claimed

  virtual std::vector<RankEntry> TopScores(int limit) = 0;
  virtual int64_t TopScoreRank(int64_t accountId) = 0;  // 0 when the account has no score
  virtual std::vector<RankEntry> TournamentTop(int64_t from, int64_t to, int limit) = 0;
  virtual int64_t TournamentScore(int64_t accountId, int64_t from, int64_t to) = 0;  // -1 when none
  /// Position of an account with `score` in the event, ties broken by account id as in the list.
  virtual int64_t TournamentRank(int64_t accountId, int64_t score, int64_t from, int64_t to) = 0;

  // Abuse limits: guest secrets, sign-up and run rates, per-device codes, daily referral rewards.

  /// The SHA-256 of the guest's device secret; empty for a guest made before secrets existed.
  virtual std::string GuestSecretHash(int64_t accountId) = 0;
  /// Binds a guest to a hashed device id and a secret hash; false when it is not a guest.
  virtual bool SetGuestDevice(int64_t accountId, const std::string& deviceHash, const std::string& secretHash) = 0;
  virtual void RecordGuestSignup(const std::string& addressHash, const std::string& deviceHash, int64_t now) = 0;
  virtual int64_t GuestSignupsFromAddress(const std::string& addressHash, int64_t since) = 0;
  virtual int64_t GuestSignupsFromDevice(const std::string& deviceHash, int64_t since) = 0;
  /// Runs the account opened at or after `since`, whatever became of them, as (second, runs): what
  /// an account's run window starts from when it has none.
  virtual std::vector<std::pair<int64_t, int64_t>> RunOpensBySecond(int64_t accountId, int64_t since) = 0;
  /// Stores the account's run window (`Account::runWindow`).
  virtual void SetRunWindow(int64_t accountId, const std::string& window) = 0;
  /// Whether the account was credited for a run that lasted at least `minSeconds` (`CreditRun`).
  virtual bool HasFinishedRun(int64_t accountId, int64_t minSeconds) = 0;
  /// Referrals of `referrer` that earned a bonus, made at or after `since`.
  virtual int64_t PaidReferralsSince(int64_t referrer, int64_t since) = 0;

  // Short links.
  /// False when the id is taken.
  virtual bool InsertShortLink(const ShortLink& link) = 0;
  virtual std::optional<ShortLink> ShortLinkById(const std::string& id) = 0;
  /// The account's link for `longLink`, when it made one already.
  virtual std::optional<ShortLink> ShortLinkOf(int64_t accountId, const std::string& longLink) = 0;
  virtual int64_t ShortLinksSince(int64_t accountId, int64_t since) = 0;
  /// The latest code of `email` sent to one device.
  virtual std::optional<Otp> LatestOtpForDevice(const std::string& email, const std::string& deviceId) = 0;
  /// Codes sent to `email` on every device in windows that started at or after `since`.
  virtual int64_t OtpSendsSince(const std::string& email, int64_t since) = 0;
};

enum class StoreError { None, Unavailable };

/// What a request does with the data: nothing (no transaction at all), reads (a read transaction,
/// which runs beside writers), or writes (one writer at a time; waiting writers queue).
enum class TxMode { NoData, Read, Write };

/// The server's storage. `Run` gives the function one transaction; it commits when the function
/// returns and no statement failed, and rolls back otherwise. It returns once the commit is durable
/// against a crash of the process, so a reply sent afterwards never confirms what may be lost.
class Store {
 public:
  virtual ~Store() = default;
  virtual StoreError Run(TxMode mode, const std::function<void(Tx&)>& work) = 0;
  StoreError Run(bool write, const std::function<void(Tx&)>& work) {
    return Run(write ? TxMode::Write : TxMode::Read, work);
  }
  virtual std::string Describe() const = 0;
  /// Whether write transactions wait for one writer, one after another: then reads a write request
  /// can leave for after its commit are worth taking out of its transaction.
  virtual bool QueuesWriters() const { return false; }
};

}  // namespace tls
