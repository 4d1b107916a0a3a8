#include "server/store/migration.hpp"

namespace tls {

// The SQLite schema, one numbered step per change. Never edit a step that has shipped: add one.
const std::vector<Migration>& SqliteMigrations() {
  static const std::vector<Migration> kMigrations = {
      {1, "initial", R"sql(
CREATE TABLE accounts (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  aid TEXT NOT NULL UNIQUE,
  email TEXT UNIQUE,
  device_id TEXT NOT NULL,
  guest INTEGER NOT NULL,
  nickname TEXT NOT NULL DEFAULT '',
  age TEXT NOT NULL DEFAULT '',
  coins INTEGER NOT NULL CHECK (coins >= 0),
  cans INTEGER NOT NULL CHECK (cans >= 0),
  selected_character INTEGER NOT NULL DEFAULT 0,
  nickname_changed_at INTEGER NOT NULL DEFAULT 0,
  referral_code TEXT NOT NULL UNIQUE,
  referred_by INTEGER REFERENCES accounts(id),
  referral_trans_id TEXT NOT NULL,
  fcm TEXT NOT NULL DEFAULT '',
  onboarding_done INTEGER NOT NULL DEFAULT 0,
  high_score INTEGER NOT NULL DEFAULT 0,
  longest_distance INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);
CREATE UNIQUE INDEX accounts_guest_device ON accounts (device_id) WHERE guest = 1;
CREATE INDEX accounts_high_score ON accounts (high_score DESC, id);

CREATE TABLE sessions (
  token_hash TEXT PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  device_id TEXT NOT NULL,
  kind INTEGER NOT NULL,
  created_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  revoked INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX sessions_account ON sessions (account_id, revoked);

CREATE TABLE otps (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  email TEXT NOT NULL,
  purpose INTEGER NOT NULL,
  account_id INTEGER REFERENCES accounts(id) ON DELETE CASCADE,
  device_id TEXT NOT NULL,
  code_hash TEXT NOT NULL,
  salt TEXT NOT NULL,
  expires_at INTEGER NOT NULL,
  tries INTEGER NOT NULL,
  sends INTEGER NOT NULL,
  sent_at INTEGER NOT NULL,
  window_start INTEGER NOT NULL,
  used INTEGER NOT NULL
);
CREATE INDEX otps_email ON otps (email, id);

CREATE TABLE characters (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  unit_id TEXT NOT NULL,
  unit_type INTEGER NOT NULL,
  template_key TEXT NOT NULL,
  xp INTEGER NOT NULL CHECK (xp >= 0),
  energy INTEGER NOT NULL CHECK (energy BETWEEN 0 AND 100),
  damage INTEGER NOT NULL CHECK (damage BETWEEN 0 AND 100),
  UNIQUE (account_id, unit_id, unit_type)
);

CREATE TABLE runs (
  game_id TEXT PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  character_id INTEGER NOT NULL REFERENCES characters(id) ON DELETE CASCADE,
  opened_at INTEGER NOT NULL,
  closed_at INTEGER NOT NULL DEFAULT 0,
  state INTEGER NOT NULL,
  ded_value INTEGER NOT NULL,
  cans_charged INTEGER NOT NULL DEFAULT 0,
  score INTEGER NOT NULL DEFAULT 0,
  reply TEXT NOT NULL DEFAULT ''
);
CREATE INDEX runs_account_state ON runs (account_id, state);
CREATE INDEX runs_state_closed ON runs (state, closed_at);

CREATE TABLE mission_states (
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  period TEXT NOT NULL,
  mission_id INTEGER NOT NULL,
  progress TEXT NOT NULL,
  status INTEGER NOT NULL,
  trans_id TEXT NOT NULL UNIQUE,
  PRIMARY KEY (account_id, period, mission_id)
);

CREATE TABLE upgrades (
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  upgrade_id INTEGER NOT NULL,
  level INTEGER NOT NULL,
  PRIMARY KEY (account_id, upgrade_id)
);

CREATE TABLE purchases (
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  product_id TEXT NOT NULL,
  period TEXT NOT NULL,
  count INTEGER NOT NULL,
  PRIMARY KEY (account_id, product_id, period)
);

CREATE TABLE replies (
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  endpoint TEXT NOT NULL,
  req_id TEXT NOT NULL,
  reply TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  PRIMARY KEY (account_id, endpoint, req_id)
);

CREATE TABLE referrals (
  referee INTEGER PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
  referrer INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  bonus INTEGER NOT NULL,
  claimed INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);
CREATE INDEX referrals_referrer ON referrals (referrer, claimed);
)sql"},
      {2, "abuse_limits", R"sql(
ALTER TABLE accounts ADD COLUMN guest_secret_hash TEXT NOT NULL DEFAULT '';
CREATE TABLE guest_signups (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  address_hash TEXT NOT NULL,
  device_hash TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX guest_signups_address ON guest_signups (address_hash, created_at);
CREATE INDEX guest_signups_device ON guest_signups (device_hash, created_at);
CREATE INDEX runs_account_opened ON runs (account_id, opened_at);
CREATE INDEX referrals_referrer_created ON referrals (referrer, created_at);
CREATE INDEX otps_email_device ON otps (email, device_id, id);
)sql"},
      {3, "short_links", R"sql(
CREATE TABLE short_links (
  id TEXT PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  long_link TEXT NOT NULL,
  title TEXT NOT NULL,
  description TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX short_links_account ON short_links (account_id, created_at);
)sql"},
      // The runs of the last minute, second by second, so the run-rate check counts no run rows.
      // NULL for accounts that already exist: their window is built once from their runs. The
      // index of runs by opening time served only that count; every new run paid for it.
      {4, "run_window", R"sql(
ALTER TABLE accounts ADD COLUMN run_window TEXT;
DROP INDEX runs_account_opened;
)sql"},
      // A run upload wrote an entry into the index of runs by account and state for every run,
      // each on the account's own page of that index: one page per account per commit. The open
      // runs and the accepted ones by closing time now have small partial indexes, appended at
      // their ends; the longest accepted ride is kept on the account for the referral check. Runs
      // and sessions are stored in their key's tree (no rowid), so a lookup by token is one search.
      {5, "runs_by_time", R"sql(
ALTER TABLE accounts ADD COLUMN longest_ride INTEGER NOT NULL DEFAULT -1;
UPDATE accounts SET longest_ride = COALESCE(
  (SELECT MAX(closed_at - opened_at) FROM runs WHERE runs.account_id = accounts.id AND runs.state = 1), -1);

CREATE TABLE runs_keyed (
  game_id TEXT PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  character_id INTEGER NOT NULL REFERENCES characters(id) ON DELETE CASCADE,
  opened_at INTEGER NOT NULL,
  closed_at INTEGER NOT NULL DEFAULT 0,
  state INTEGER NOT NULL,
  ded_value INTEGER NOT NULL,
  cans_charged INTEGER NOT NULL DEFAULT 0,
  score INTEGER NOT NULL DEFAULT 0,
  reply TEXT NOT NULL DEFAULT ''
) WITHOUT ROWID;
INSERT INTO runs_keyed (game_id, account_id, character_id, opened_at, closed_at, state, ded_value, cans_charged,
                        score, reply)
  SELECT game_id, account_id, character_id, opened_at, closed_at, state, ded_value, cans_charged, score, reply
  FROM runs;
DROP TABLE runs;
ALTER TABLE runs_keyed RENAME TO runs;
CREATE INDEX runs_open ON runs (account_id) WHERE state = 0;
CREATE INDEX runs_accepted_closed ON runs (closed_at) WHERE state = 1;
CREATE INDEX runs_opened ON runs (opened_at);

CREATE TABLE sessions_keyed (
  token_hash TEXT PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  device_id TEXT NOT NULL,
  kind INTEGER NOT NULL,
  created_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  revoked INTEGER NOT NULL DEFAULT 0
) WITHOUT ROWID;
INSERT INTO sessions_keyed (token_hash, account_id, device_id, kind, created_at, expires_at, revoked)
  SELECT token_hash, account_id, device_id, kind, created_at, expires_at, revoked FROM sessions;
DROP TABLE sessions;
ALTER TABLE sessions_keyed RENAME TO sessions;
CREATE INDEX sessions_account ON sessions (account_id, revoked);
)sql"},
  };
  return kMigrations;
}

}  // namespace tls
