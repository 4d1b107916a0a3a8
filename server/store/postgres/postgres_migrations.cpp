#include "server/store/migration.hpp"

namespace tls {

// The PostgreSQL schema, one numbered step per change. Never edit a step that has shipped: add one.
const std::vector<Migration>& PostgresMigrations() {
  static const std::vector<Migration> kMigrations = {
      {1, "initial", R"sql(
CREATE TABLE accounts (
  id BIGSERIAL PRIMARY KEY,
  aid TEXT NOT NULL UNIQUE,
  email TEXT UNIQUE,
  device_id TEXT NOT NULL,
  guest BIGINT NOT NULL,
  nickname TEXT NOT NULL DEFAULT '',
  age TEXT NOT NULL DEFAULT '',
  coins BIGINT NOT NULL CHECK (coins >= 0),
  cans BIGINT NOT NULL CHECK (cans >= 0),
  selected_character BIGINT NOT NULL DEFAULT 0,
  nickname_changed_at BIGINT NOT NULL DEFAULT 0,
  referral_code TEXT NOT NULL UNIQUE,
  referred_by BIGINT REFERENCES accounts(id),
  referral_trans_id TEXT NOT NULL,
  fcm TEXT NOT NULL DEFAULT '',
  onboarding_done BIGINT NOT NULL DEFAULT 0,
  high_score BIGINT NOT NULL DEFAULT 0,
  longest_distance BIGINT NOT NULL DEFAULT 0,
  created_at BIGINT NOT NULL
);
CREATE UNIQUE INDEX accounts_guest_device ON accounts (device_id) WHERE guest = 1;
CREATE INDEX accounts_high_score ON accounts (high_score DESC, id);

CREATE TABLE sessions (
  token_hash TEXT PRIMARY KEY,
  account_id BIGINT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  device_id TEXT NOT NULL,
  kind BIGINT NOT NULL,
  created_at BIGINT NOT NULL,
  expires_at BIGINT NOT NULL,
  revoked BIGINT NOT NULL DEFAULT 0
);
CREATE INDEX sessions_account ON sessions (account_id, revoked);

CREATE TABLE otps (
  id BIGSERIAL PRIMARY KEY,
  email TEXT NOT NULL,
  purpose BIGINT NOT NULL,
  account_id BIGINT REFERENCES accounts(id) ON DELETE CASCADE,
  device_id TEXT NOT NULL,
  code_hash TEXT NOT NULL,
  salt TEXT NOT NULL,
  expires_at BIGINT NOT NULL,
  tries BIGINT NOT NULL,
  sends BIGINT NOT NULL,
  sent_at BIGINT NOT NULL,
  window_start BIGINT NOT NULL,
  used BIGINT NOT NULL
);
CREATE INDEX otps_email ON otps (email, id);

CREATE TABLE characters (
  id BIGSERIAL PRIMARY KEY,
  account_id BIGINT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  unit_id TEXT NOT NULL,
  unit_type BIGINT NOT NULL,
  template_key TEXT NOT NULL,
  xp BIGINT NOT NULL CHECK (xp >= 0),
  energy BIGINT NOT NULL CHECK (energy BETWEEN 0 AND 100),
  damage BIGINT NOT NULL CHECK (damage BETWEEN 0 AND 100),
  UNIQUE (account_id, unit_id, unit_type)
);

CREATE TABLE runs (
  game_id TEXT PRIMARY KEY,
  account_id BIGINT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  character_id BIGINT NOT NULL REFERENCES characters(id) ON DELETE CASCADE,
  opened_at BIGINT NOT NULL,
  closed_at BIGINT NOT NULL DEFAULT 0,
  state BIGINT NOT NULL,
  ded_value BIGINT NOT NULL,
  cans_charged BIGINT NOT NULL DEFAULT 0,
  score BIGINT NOT NULL DEFAULT 0,
  reply TEXT NOT NULL DEFAULT ''
);
CREATE INDEX runs_account_state ON runs (account_id, state);
CREATE INDEX runs_state_closed ON runs (state, closed_at);

CREATE TABLE mission_states (
  account_id BIGINT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  period TEXT NOT NULL,
  mission_id BIGINT NOT NULL,
  progress TEXT NOT NULL,
  status BIGINT NOT NULL,
  trans_id TEXT NOT NULL UNIQUE,
  PRIMARY KEY (account_id, period, mission_id)
);

CREATE TABLE upgrades (
  account_id BIGINT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  upgrade_id BIGINT NOT NULL,
  level BIGINT NOT NULL,
  PRIMARY KEY (account_id, upgrade_id)
);

CREATE TABLE purchases (
  account_id BIGINT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  product_id TEXT NOT NULL,
  period TEXT NOT NULL,
  count BIGINT NOT NULL,
  PRIMARY KEY (account_id, product_id, period)
);

CREATE TABLE replies (
  account_id BIGINT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  endpoint TEXT NOT NULL,
  req_id TEXT NOT NULL,
  reply TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  PRIMARY KEY (account_id, endpoint, req_id)
);

CREATE TABLE referrals (
  referee BIGINT PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
  referrer BIGINT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  bonus BIGINT NOT NULL,
  claimed BIGINT NOT NULL DEFAULT 0,
  created_at BIGINT NOT NULL
);
CREATE INDEX referrals_referrer ON referrals (referrer, claimed);
)sql"},
      {2, "abuse_limits", R"sql(
ALTER TABLE accounts ADD COLUMN guest_secret_hash TEXT NOT NULL DEFAULT '';
CREATE TABLE guest_signups (
  id BIGSERIAL PRIMARY KEY,
  address_hash TEXT NOT NULL,
  device_hash TEXT NOT NULL,
  created_at BIGINT NOT NULL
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
  account_id BIGINT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  long_link TEXT NOT NULL,
  title TEXT NOT NULL,
  description TEXT NOT NULL,
  created_at BIGINT NOT NULL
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
      // The longest accepted ride, kept on the account for the referral check, as on SQLite
      // (where no index of runs by account is kept any more).
      {5, "runs_by_time", R"sql(
ALTER TABLE accounts ADD COLUMN longest_ride BIGINT NOT NULL DEFAULT -1;
UPDATE accounts SET longest_ride = COALESCE(
  (SELECT MAX(closed_at - opened_at) FROM runs WHERE runs.account_id = accounts.id AND runs.state = 1), -1);
)sql"},
  };
  return kMigrations;
}

}  // namespace tls
