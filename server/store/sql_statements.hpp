#pragma once

#include <string_view>

namespace tls {

/// Every statement the server runs. The texts live in sql_statements.cpp, written with numbered
/// parameters (?1, ?2, ...) that both backends accept after the Postgres connection renames them.
enum class Stmt : int {
  LockAccount,
  InsertAccount,
  AccountById,
  AccountByEmail,
  GuestByDevice,
  AccountByReferralCode,
  AddToWallet,
  SetNickname,
  SetAge,
  Register,
  SetSelectedCharacter,
  SetFcm,
  CreditRun,
  CreditRunBelowBest,
  SetReferredBy,
  SetReferralTransId,
  InsertSession,
  SessionAccount,
  SessionAccountForUpdate,
  RevokeSession,
  RevokeAccountSessions,
  OtherDeviceSession,
  InsertOtp,
  LatestOtp,
  UpdateOtp,
  InsertCharacter,
  CharactersOf,
  CharacterById,
  CharacterByUnit,
  UpdateCharacter,
  InsertRun,
  RunById,
  RunWithCharacter,
  OpenRunsOf,
  AbandonOpenRuns,
  CloseRun,
  ChargeRun,
  MissionStates,
  MissionStatesOfPeriods,
  InsertMissionState,
  MissionByTransId,
  UpdateMissionProgress,
  SetMissionStatus,
  UpgradeLevels,
  InsertUpgrade,
  SetUpgradeLevel,
  PurchaseCount,
  AddPurchase,
  StoredReply,
  StoreReply,
  InsertReferral,
  ReferralSummary,
  ClaimReferralBonus,
  TopScores,
  TopScoreRank,
  TournamentTop,
  TournamentScore,
  TournamentRank,
  GuestSecretHash,
  SetGuestDevice,
  RecordGuestSignup,
  GuestSignupsFromAddress,
  GuestSignupsFromDevice,
  RunOpensBySecond,
  SetRunWindow,
  HasFinishedRun,
  PaidReferralsSince,
  LatestOtpForDevice,
  OtpSendsSince,
  InsertShortLink,
  ShortLinkById,
  ShortLinkOf,
  ShortLinksSince,
  Count
};

enum class SqlDialect { Sqlite, Postgres };

/// The text of statement `id` for a backend.
std::string_view StatementText(Stmt id, SqlDialect dialect);

}  // namespace tls
