#include "server/store/sql_statements.hpp"

#include <array>
#include <string>

namespace tls {
namespace {

#define ACCOUNT_COLUMNS                                                                              \
  "id, aid, COALESCE(email, ''), device_id, guest, nickname, age, coins, cans, selected_character, " \
  "nickname_changed_at, referral_code, COALESCE(referred_by, 0), referral_trans_id, fcm, "          \
  "onboarding_done, high_score, longest_distance, created_at, run_window"
#define OTP_COLUMNS                                                                                 \
  "id, email, purpose, COALESCE(account_id, 0), device_id, code_hash, salt, expires_at, tries, sends, " \
  "sent_at, window_start, used"
#define CHARACTER_COLUMNS "id, account_id, unit_id, unit_type, template_key, xp, energy, damage"
#define RUN_COLUMNS "game_id, account_id, character_id, opened_at, closed_at, state, ded_value, cans_charged, score, reply"
#define MISSION_COLUMNS "account_id, period, mission_id, progress, status, trans_id"
#define SHORT_LINK_COLUMNS "id, account_id, long_link, title, description, created_at"
// A session and its account in one read: every session request starts with it. The token hash
// and the account id are not read back (the caller has the one, the account row the other): a
// row of fewer columns is one allocation of the quick, per-thread kind.
#define SESSION_ACCOUNT                                                                                    \
  "SELECT s.device_id, s.kind, s.created_at, s.expires_at, a.id, a.aid, "                                  \
  "COALESCE(a.email, ''), a.device_id, a.guest, a.nickname, a.age, a.coins, a.cans, a.selected_character, " \
  "a.nickname_changed_at, a.referral_code, COALESCE(a.referred_by, 0), a.referral_trans_id, a.fcm, "       \
  "a.onboarding_done, a.high_score, a.longest_distance, a.created_at, a.run_window "                                     \
  "FROM sessions s JOIN accounts a ON a.id = s.account_id "                                                \
  "WHERE s.token_hash = ?1 AND s.revoked = 0 AND s.expires_at > ?2"

constexpr std::array<std::string_view, static_cast<int>(Stmt::Count)> kStatements = {
    // LockAccount (the Postgres text adds FOR UPDATE; SQLite's write transactions hold the lock)
    "SELECT id FROM accounts WHERE id = ?1",
    // InsertAccount
    "INSERT INTO accounts (aid, email, device_id, guest, nickname, age, coins, cans, referral_code, "
    "referral_trans_id, created_at, run_window) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, '') "
    "ON CONFLICT DO NOTHING RETURNING id",
    // AccountById
    "SELECT " ACCOUNT_COLUMNS " FROM accounts WHERE id = ?1",
    // AccountByEmail
    "SELECT " ACCOUNT_COLUMNS " FROM accounts WHERE email = ?1",
    // GuestByDevice
    "SELECT " ACCOUNT_COLUMNS " FROM accounts WHERE device_id = ?1 AND guest = 1",
    // AccountByReferralCode
    "SELECT " ACCOUNT_COLUMNS " FROM accounts WHERE referral_code = ?1",
    // AddToWallet
    "UPDATE accounts SET coins = coins + ?2, cans = cans + ?3 "
    "WHERE id = ?1 AND coins + ?2 >= 0 AND cans + ?3 >= 0",
    // SetNickname
    "UPDATE accounts SET nickname = ?2, nickname_changed_at = ?3 WHERE id = ?1",
    // SetAge
    "UPDATE accounts SET age = ?2 WHERE id = ?1",
    // Register
    "UPDATE accounts SET email = ?2, guest = 0 WHERE id = ?1 AND guest = 1",
    // SetSelectedCharacter
    "UPDATE accounts SET selected_character = ?2 WHERE id = ?1",
    // SetFcm
    "UPDATE accounts SET fcm = ?2 WHERE id = ?1",
    // CreditRun: a run's coins, the bests it may raise (the longest ride among them, for the
    // referral check) and the end of onboarding, in one write
    "UPDATE accounts SET coins = coins + ?2, "
    "high_score = CASE WHEN ?3 > high_score THEN ?3 ELSE high_score END, "
    "longest_distance = CASE WHEN ?4 > longest_distance THEN ?4 ELSE longest_distance END, "
    "onboarding_done = CASE WHEN ?5 = 1 THEN 1 ELSE onboarding_done END, "
    "longest_ride = CASE WHEN ?6 > longest_ride THEN ?6 ELSE longest_ride END WHERE id = ?1 AND coins + ?2 >= 0",
    // CreditRunBelowBest: the same for a run whose score does not beat the best. Naming high_score
    // in the SET would rewrite its index entry with every run.
    "UPDATE accounts SET coins = coins + ?2, "
    "longest_distance = CASE WHEN ?4 > longest_distance THEN ?4 ELSE longest_distance END, "
    "onboarding_done = CASE WHEN ?5 = 1 THEN 1 ELSE onboarding_done END, "
    "longest_ride = CASE WHEN ?6 > longest_ride THEN ?6 ELSE longest_ride END "
    "WHERE id = ?1 AND coins + ?2 >= 0 AND ?3 <= high_score",
    // SetReferredBy
    "UPDATE accounts SET referred_by = ?2 WHERE id = ?1 AND referred_by IS NULL",
    // SetReferralTransId
    "UPDATE accounts SET referral_trans_id = ?2 WHERE id = ?1",
    // InsertSession
    "INSERT INTO sessions (token_hash, account_id, device_id, kind, created_at, expires_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
    // SessionAccount
    SESSION_ACCOUNT,
    // SessionAccountForUpdate (the Postgres text adds FOR UPDATE OF a)
    SESSION_ACCOUNT,
    // RevokeSession
    "UPDATE sessions SET revoked = 1 WHERE token_hash = ?1",
    // RevokeAccountSessions
    "UPDATE sessions SET revoked = 1 WHERE account_id = ?1 AND revoked = 0",
    // OtherDeviceSession
    "SELECT 1 FROM sessions WHERE account_id = ?1 AND device_id <> ?2 AND kind = 1 AND revoked = 0 "
    "AND expires_at > ?3 LIMIT 1",
    // InsertOtp
    "INSERT INTO otps (email, purpose, account_id, device_id, code_hash, salt, expires_at, tries, sends, "
    "sent_at, window_start, used) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12) RETURNING id",
    // LatestOtp
    "SELECT " OTP_COLUMNS " FROM otps WHERE email = ?1 ORDER BY id DESC LIMIT 1",
    // UpdateOtp
    "UPDATE otps SET purpose = ?2, account_id = ?3, device_id = ?4, code_hash = ?5, salt = ?6, "
    "expires_at = ?7, tries = ?8, sends = ?9, sent_at = ?10, window_start = ?11, used = ?12 WHERE id = ?1",
    // InsertCharacter
    "INSERT INTO characters (account_id, unit_id, unit_type, template_key, xp, energy, damage) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT DO NOTHING RETURNING id",
    // CharactersOf
    "SELECT " CHARACTER_COLUMNS " FROM characters WHERE account_id = ?1 ORDER BY id",
    // CharacterById
    "SELECT " CHARACTER_COLUMNS " FROM characters WHERE id = ?1",
    // CharacterByUnit
    "SELECT " CHARACTER_COLUMNS " FROM characters WHERE account_id = ?1 AND unit_id = ?2 AND unit_type = ?3",
    // UpdateCharacter
    "UPDATE characters SET xp = ?2, energy = ?3, damage = ?4 WHERE id = ?1",
    // InsertRun
    "INSERT INTO runs (game_id, account_id, character_id, opened_at, state, ded_value) "
    "VALUES (?1, ?2, ?3, ?4, 0, ?5)",
    // RunById
    "SELECT " RUN_COLUMNS " FROM runs WHERE game_id = ?1",
    // RunWithCharacter
    "SELECT r.game_id, r.account_id, r.character_id, r.opened_at, r.closed_at, r.state, r.ded_value, "
    "r.cans_charged, r.score, r.reply, c.id, c.account_id, c.unit_id, c.unit_type, c.template_key, c.xp, "
    "c.energy, c.damage FROM runs r LEFT JOIN characters c ON c.id = r.character_id WHERE r.game_id = ?1",
    // OpenRunsOf
    "SELECT game_id FROM runs WHERE account_id = ?1 AND state = 0",
    // AbandonOpenRuns: one run by its key. An update by account and state would change the index it
    // searches, which has SQLite collect the rows in a temporary table first, on every get_surf.
    "UPDATE runs SET state = 3, closed_at = ?2 WHERE game_id = ?1 AND state = 0",
    // CloseRun
    "UPDATE runs SET state = ?2, closed_at = ?3, score = ?4, reply = ?5 WHERE game_id = ?1 AND state = 0",
    // ChargeRun
    "UPDATE runs SET cans_charged = 1 WHERE game_id = ?1 AND cans_charged = 0 AND state = 0",
    // MissionStates
    "SELECT " MISSION_COLUMNS " FROM mission_states WHERE account_id = ?1 AND period = ?2",
    // MissionStatesOfPeriods: two periods a read (NULL for none). Not an IN list: SQLite would
    // build a temporary table for its values on every read.
    "SELECT " MISSION_COLUMNS " FROM mission_states WHERE account_id = ?1 AND period = ?2 UNION ALL "
    "SELECT " MISSION_COLUMNS " FROM mission_states WHERE account_id = ?1 AND period = ?3",
    // InsertMissionState
    "INSERT INTO mission_states (account_id, period, mission_id, progress, status, trans_id) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT DO NOTHING",
    // MissionByTransId
    "SELECT " MISSION_COLUMNS " FROM mission_states WHERE account_id = ?1 AND trans_id = ?2",
    // UpdateMissionProgress
    "UPDATE mission_states SET progress = ?4, status = ?5 WHERE account_id = ?1 AND period = ?2 AND mission_id = ?3",
    // SetMissionStatus
    "UPDATE mission_states SET status = ?4 WHERE account_id = ?1 AND trans_id = ?2 AND status = ?3",
    // UpgradeLevels
    "SELECT upgrade_id, level FROM upgrades WHERE account_id = ?1",
    // InsertUpgrade
    "INSERT INTO upgrades (account_id, upgrade_id, level) VALUES (?1, ?2, ?3) ON CONFLICT DO NOTHING",
    // SetUpgradeLevel
    "UPDATE upgrades SET level = ?4 WHERE account_id = ?1 AND upgrade_id = ?2 AND level = ?3",
    // PurchaseCount
    "SELECT count FROM purchases WHERE account_id = ?1 AND product_id = ?2 AND period = ?3",
    // AddPurchase
    "INSERT INTO purchases (account_id, product_id, period, count) VALUES (?1, ?2, ?3, 1) "
    "ON CONFLICT (account_id, product_id, period) DO UPDATE SET count = purchases.count + 1",
    // StoredReply
    "SELECT reply FROM replies WHERE account_id = ?1 AND endpoint = ?2 AND req_id = ?3",
    // StoreReply
    "INSERT INTO replies (account_id, endpoint, req_id, reply, created_at) VALUES (?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT DO NOTHING",
    // InsertReferral
    "INSERT INTO referrals (referrer, referee, bonus, created_at) VALUES (?1, ?2, ?3, ?4)",
    // ReferralSummary
    "SELECT COUNT(*), COALESCE(SUM(CASE WHEN claimed = 0 THEN bonus ELSE 0 END), 0) FROM referrals "
    "WHERE referrer = ?1",
    // ClaimReferralBonus
    "UPDATE referrals SET claimed = 1 WHERE referrer = ?1 AND claimed = 0 RETURNING bonus",
    // TopScores
    "SELECT a.id, a.nickname, a.high_score, COALESCE(c.template_key, '') FROM accounts a "
    "LEFT JOIN characters c ON c.id = a.selected_character WHERE a.high_score > 0 "
    "ORDER BY a.high_score DESC, a.id ASC LIMIT ?1",
    // TopScoreRank
    "SELECT COUNT(*) FROM accounts a, accounts me WHERE me.id = ?1 AND me.high_score > 0 "
    "AND (a.high_score > me.high_score OR (a.high_score = me.high_score AND a.id <= me.id))",
    // TournamentTop
    "SELECT r.account_id, a.nickname, MAX(r.score) AS best, COALESCE(c.template_key, '') FROM runs r "
    "JOIN accounts a ON a.id = r.account_id LEFT JOIN characters c ON c.id = a.selected_character "
    "WHERE r.state = 1 AND r.closed_at >= ?1 AND r.closed_at < ?2 "
    "GROUP BY r.account_id, a.nickname, c.template_key ORDER BY best DESC, r.account_id ASC LIMIT ?3",
    // TournamentScore
    "SELECT MAX(score) FROM runs WHERE account_id = ?1 AND state = 1 AND closed_at >= ?2 AND closed_at < ?3",
    // TournamentRank
    "SELECT COUNT(*) FROM (SELECT account_id, MAX(score) AS best FROM runs WHERE state = 1 "
    "AND closed_at >= ?3 AND closed_at < ?4 GROUP BY account_id) t "
    "WHERE t.best > ?2 OR (t.best = ?2 AND t.account_id < ?1)",
    // GuestSecretHash
    "SELECT guest_secret_hash FROM accounts WHERE id = ?1",
    // SetGuestDevice
    "UPDATE accounts SET device_id = ?2, guest_secret_hash = ?3 WHERE id = ?1 AND guest = 1",
    // RecordGuestSignup
    "INSERT INTO guest_signups (address_hash, device_hash, created_at) VALUES (?1, ?2, ?3)",
    // GuestSignupsFromAddress
    "SELECT COUNT(*) FROM guest_signups WHERE address_hash = ?1 AND created_at >= ?2",
    // GuestSignupsFromDevice
    "SELECT COUNT(*) FROM guest_signups WHERE device_hash = ?1 AND created_at >= ?2",
    // RunOpensBySecond
    "SELECT opened_at, COUNT(*) FROM runs WHERE account_id = ?1 AND opened_at >= ?2 GROUP BY opened_at",
    // SetRunWindow
    "UPDATE accounts SET run_window = ?2 WHERE id = ?1",
    // HasFinishedRun: the account keeps its longest accepted ride, so no run of it is searched
    "SELECT 1 FROM accounts WHERE id = ?1 AND longest_ride >= ?2",
    // PaidReferralsSince
    "SELECT COUNT(*) FROM referrals WHERE referrer = ?1 AND bonus > 0 AND created_at >= ?2",
    // LatestOtpForDevice
    "SELECT " OTP_COLUMNS " FROM otps WHERE email = ?1 AND device_id = ?2 ORDER BY id DESC LIMIT 1",
    // OtpSendsSince
    "SELECT COALESCE(SUM(sends), 0) FROM otps WHERE email = ?1 AND window_start >= ?2",
    // InsertShortLink
    "INSERT INTO short_links (id, account_id, long_link, title, description, created_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (id) DO NOTHING",
    // ShortLinkById
    "SELECT " SHORT_LINK_COLUMNS " FROM short_links WHERE id = ?1",
    // ShortLinkOf
    "SELECT " SHORT_LINK_COLUMNS " FROM short_links WHERE account_id = ?1 AND long_link = ?2 LIMIT 1",
    // ShortLinksSince
    "SELECT COUNT(*) FROM short_links WHERE account_id = ?1 AND created_at >= ?2",
};

#undef ACCOUNT_COLUMNS
#undef OTP_COLUMNS
#undef CHARACTER_COLUMNS
#undef RUN_COLUMNS
#undef MISSION_COLUMNS
#undef SHORT_LINK_COLUMNS
#undef SESSION_ACCOUNT

}  // namespace

std::string_view StatementText(Stmt id, SqlDialect dialect) {
  if (dialect == SqlDialect::Postgres) {
    // SQLite's one writer already keeps writers apart; PostgreSQL needs the row lock.
    if (id == Stmt::LockAccount) return "SELECT id FROM accounts WHERE id = ?1 FOR UPDATE";
    if (id == Stmt::SessionAccountForUpdate) {
      static const std::string kLocked = std::string(kStatements[static_cast<int>(id)]) + " FOR UPDATE OF a";
      return kLocked;
    }
  }
  return kStatements[static_cast<int>(id)];
}

}  // namespace tls
