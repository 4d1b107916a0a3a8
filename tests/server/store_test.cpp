// One suite for both stores: SQLite in a temporary folder and PostgreSQL on the test cluster.
#include "server/store/migration.hpp"
#include "server/store/postgres/postgres_connection.hpp"
#include "server/store/postgres/postgres_store.hpp"
#include "server/store/sqlite/sqlite_connection.hpp"
#include "server/store/sqlite/sqlite_store.hpp"
#include "tests/server/test_server.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace tls::test {
namespace {

// Builds a run both for InsertRun, where the defaults describe an open one, and for CloseRun,
// where state, closedAt, score and reply say how it ended. openedAt is not set here; tests that
// need another opening second set it themselves.
tls::Run MakeRun(const std::string& id, int64_t account, int64_t character, RunState state = RunState::Open,
                 int64_t closedAt = 0, int64_t score = 0, const std::string& reply = "") {
  tls::Run r;
  r.gameId = id;
  r.accountId = account;
  r.characterId = character;
  r.state = state;
  r.closedAt = closedAt;
  r.dedValue = 1;
  r.score = score;
  r.reply = reply;
  return r;
}

// Runs each test against the backend named by its parameter. SetUp opens a new store, the helpers
// write through it in transactions of their own, and tests may close and reopen it through Open.
class StoreTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    std::string error;
    if (GetParam() == "postgres") {
      database = PostgresDatabase::Create(error);
      // A skip in SetUp keeps the test body from running, so the suite passes on a machine without
      // PostgreSQL and still covers SQLite.
      if (!database) GTEST_SKIP() << "PostgreSQL tests skipped: " << error;
    }
    store = Open(error);
    ASSERT_TRUE(store) << error;
  }

  // Goes to the same database on every call within a test, so a test that resets store and calls
  // this again finds the rows it wrote before.
  std::unique_ptr<Store> Open(std::string& error) {
    if (GetParam() == "postgres") return OpenPostgresStore(database->Url(), error);
    return OpenSqliteStore((dir.Path() / "store.db").string(), error);
  }

  // For work that must commit. Tests that expect an error call store->Run themselves, as the
  // assertion here would fail them.
  void Write(const std::function<void(Tx&)>& work) { ASSERT_EQ(store->Run(true, work), StoreError::None); }

  // Derives the keys that must be unique from the device name, so two calls need only different
  // devices. The tests count on its starting wallet of 100 coins and 2 cans.
  int64_t NewAccount(const std::string& device, bool guest = true, const std::string& email = "", int64_t coins = 100) {
    int64_t id = 0;
    Write([&](Tx& tx) {
      Account a;
      a.aid = "aid-" + device;
      a.email = email;
      a.deviceId = device;
      a.guest = guest;
      a.coins = coins;
      a.cans = 2;
      a.referralCode = "CODE" + device;
      a.referralTransId = "trans-" + device;
      id = tx.InsertAccount(a);
    });
    return id;
  }

  // For use inside a running work function: NewAccount would start a second transaction within the
  // first.
  static int64_t NewAccountIn(Tx& tx, const std::string& device) {
    Account a;
    a.aid = "aid-" + device;
    a.deviceId = device;
    a.referralCode = "CODE" + device;
    a.referralTransId = "trans-" + device;
    return tx.InsertAccount(a);
  }

  // The leading 0 stands in for the id, which the store assigns and the insert returns. The
  // character starts with 100 energy, which a later test reads back.
  int64_t NewCharacter(int64_t account, const std::string& unit = "101") {
    int64_t id = 0;
    Write([&](Tx& tx) { id = tx.InsertCharacter({0, account, unit, 1, "surfer_kai", 0, 100, 0}); });
    return id;
  }

  // An unknown id gives a blank Account instead of an error, so a missing row shows up as wrong
  // values in the caller's comparison.
  Account Read(int64_t id) {
    Account a;
    Write([&](Tx& tx) { a = tx.AccountById(id).value_or(Account{}); });
    return a;
  }

  // Members are destroyed in reverse order, so the store closes its connections before the
  // PostgreSQL database and the folder with the SQLite file are removed.
  TempDir dir;
  std::unique_ptr<PostgresDatabase> database;
  std::unique_ptr<Store> store;
};

TEST_P(StoreTest, AccountsAreFoundByEveryKeyAndGuestsAreOnePerDevice) {
  const int64_t guest = NewAccount("dev-a");
  const int64_t registered = NewAccount("dev-b", false, "a@b.com");
  ASSERT_GT(guest, 0);
  ASSERT_GT(registered, 0);
  Write([&](Tx& tx) {
    EXPECT_EQ(tx.GuestByDevice("dev-a")->id, guest);
    EXPECT_FALSE(tx.GuestByDevice("dev-b"));  // registered accounts are not device guests
    EXPECT_EQ(tx.AccountByEmail("a@b.com")->id, registered);
    EXPECT_EQ(tx.AccountByReferralCode("CODEdev-a")->id, guest);
    // Only the device clashes with the first guest; the other keys are new. The insert answers 0
    // and leaves the transaction usable, since Write still requires it to commit.
    Account again;
    again.aid = "other";
    again.deviceId = "dev-a";
    again.guest = true;
    again.referralCode = "OTHER";
    again.referralTransId = "t";
    EXPECT_EQ(tx.InsertAccount(again), 0);
  });
}

TEST_P(StoreTest, WalletNeverGoesBelowZero) {
  const int64_t id = NewAccount("dev", true, "", 100);
  Write([&](Tx& tx) {
    // One coin more than the 100 held is refused, as are 3 cans out of 2. The refusals change
    // nothing, so spending exactly 100 and 2 still succeeds and leaves both at zero.
    EXPECT_FALSE(tx.AddToWallet(id, -101, 0));
    EXPECT_FALSE(tx.AddToWallet(id, 0, -3));
    EXPECT_TRUE(tx.AddToWallet(id, -100, -2));
  });
  const Account a = Read(id);
  EXPECT_EQ(a.coins, 0);
  EXPECT_EQ(a.cans, 0);
}

TEST_P(StoreTest, AFailedStatementRollsBackTheWholeTransaction) {
  const int64_t id = NewAccount("dev");
  // Run is called directly because an error is expected. The wallet change succeeds first and is
  // then undone with the failed insert: the balance stays at 100, not 150.
  const StoreError error = store->Run(true, [&](Tx& tx) {
    tx.AddToWallet(id, 50, 0);
    tx.InsertRun(MakeRun("g", 999999, 999999));  // no such account or character
  });
  EXPECT_EQ(error, StoreError::Unavailable);
  EXPECT_EQ(Read(id).coins, 100);
  // Discard also rolls the 50 coins back, but as a wish of the work itself, so the result is None
  // and not an error.
  EXPECT_EQ(store->Run(true, [&](Tx& tx) {
    tx.AddToWallet(id, 50, 0);
    tx.Discard();
  }),
            StoreError::None);
  EXPECT_EQ(Read(id).coins, 100);
}

TEST_P(StoreTest, SessionsLiveUntilTheyExpireOrAreRevoked) {
  const int64_t id = NewAccount("dev");
  Write([&](Tx& tx) {
    // The last two numbers are creation and expiry. A session is live while the time is below its
    // expiry: at 99 it is found, at 100 it is gone.
    tx.InsertSession({"h1", id, "dev", TokenKind::Session, 0, 100});
    tx.InsertSession({"h2", id, "other", TokenKind::Session, 0, 100});
    tx.InsertSession({"h3", id, "third", TokenKind::TakeoverGrant, 0, 100});
  });
  Write([&](Tx& tx) {
    ASSERT_TRUE(tx.LiveSession("h1", 99));
    EXPECT_EQ(tx.LiveSession("h3", 99)->kind, TokenKind::TakeoverGrant);
    EXPECT_FALSE(tx.LiveSession("h1", 100));
    // True because of h2 on the device "other". Once h2 is revoked only the grant h3 is left on a
    // foreign device, and that does not count.
    EXPECT_TRUE(tx.HasSessionOnOtherDevice(id, "dev", 50));
    tx.RevokeSession("h2");
    EXPECT_FALSE(tx.HasSessionOnOtherDevice(id, "dev", 50));  // grants are not sessions
    // Ends grants along with sessions: h3 is gone as well, although it had not expired.
    tx.RevokeAccountSessions(id);
    EXPECT_FALSE(tx.LiveSession("h1", 50));
    EXPECT_FALSE(tx.LiveSession("h3", 50));
  });
}

TEST_P(StoreTest, OtpsAreReadBackAndUpdated) {
  const int64_t id = NewAccount("dev");
  Write([&](Tx& tx) {
    Otp o;
    o.email = "a@b.com";
    o.purpose = OtpPurpose::Link;
    o.accountId = id;
    o.deviceId = "dev";
    o.codeHash = "hash";
    o.salt = "salt";
    o.expiresAt = 10;
    o.sends = 1;
    // The id from the insert has to go back into the object, as the update below finds its row by
    // it.
    o.id = tx.InsertOtp(o);
    o.tries = 3;
    o.used = true;
    tx.UpdateOtp(o);
  });
  // Reads in a second transaction, so the values come from what was committed and not from the
  // object above.
  Write([&](Tx& tx) {
    const auto o = tx.LatestOtp("a@b.com");
    ASSERT_TRUE(o);
    EXPECT_EQ(o->purpose, OtpPurpose::Link);
    EXPECT_EQ(o->accountId, id);
    EXPECT_EQ(o->tries, 3);
    EXPECT_TRUE(o->used);
    EXPECT_FALSE(tx.LatestOtp("x@b.com"));
  });
}

TEST_P(StoreTest, RunsCloseAndPayTheirContinueOnce) {
  const int64_t id = NewAccount("dev");
  const int64_t c = NewCharacter(id);
  Write([&](Tx& tx) {
    ASSERT_TRUE(tx.InsertRun(MakeRun("g1", id, c)));
    ASSERT_TRUE(tx.InsertRun(MakeRun("g2", id, c)));
    // The first charge marks the run and the second finds the mark, so a repeated request cannot
    // pay twice.
    EXPECT_TRUE(tx.ChargeRun("g1"));
    EXPECT_FALSE(tx.ChargeRun("g1"));
    const tls::Run done = MakeRun("g1", id, c, RunState::Accepted, 20, 500, "{\"r\":1}");
    EXPECT_TRUE(tx.CloseRun(done));
    // Closing needs an open run. The second call finds g1 already accepted and reports false, so
    // its result is not recorded again.
    EXPECT_FALSE(tx.CloseRun(done));
    // Touches only runs that are still open: g2 ends at 30, while g1 was closed at 20 and keeps
    // its state, reply and time.
    tx.AbandonOpenRuns(id, 30);
  });
  Write([&](Tx& tx) {
    EXPECT_EQ(tx.RunById("g1")->state, RunState::Accepted);
    EXPECT_EQ(tx.RunById("g1")->reply, "{\"r\":1}");
    EXPECT_EQ(tx.RunById("g1")->closedAt, 20);  // a closed run keeps its end when others are abandoned
    EXPECT_EQ(tx.RunById("g2")->state, RunState::Abandoned);
    EXPECT_EQ(tx.RunById("g2")->closedAt, 30);
    // g2 was never charged, so this refusal comes from its being closed and not from an earlier
    // charge.
    EXPECT_FALSE(tx.ChargeRun("g2"));
  });
}

TEST_P(StoreTest, ARunIsReadWithItsCharacter) {
  const int64_t id = NewAccount("dev");
  const int64_t c = NewCharacter(id, "202");
  Write([&](Tx& tx) {
    ASSERT_TRUE(tx.InsertRun(MakeRun("g1", id, c)));
  });
  Write([&](Tx& tx) {
    // One call returns the run together with the character it was played with, so a caller needs
    // no second read; an unknown run id gives nothing at all.
    const auto found = tx.RunWithCharacter("g1");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->run.gameId, "g1");
    EXPECT_EQ(found->run.accountId, id);
    EXPECT_EQ(found->run.state, RunState::Open);
    ASSERT_TRUE(found->character);
    EXPECT_EQ(found->character->id, c);
    EXPECT_EQ(found->character->unitId, "202");
    EXPECT_EQ(found->character->energy, 100);
    EXPECT_FALSE(tx.RunWithCharacter("nope"));
  });
}

TEST_P(StoreTest, MissionStatesOfManyPeriodsComeInOneList) {
  const int64_t id = NewAccount("dev");
  const int64_t other = NewAccount("other");
  Write([&](Tx& tx) {
    for (int p = 1; p <= 6; ++p) {
      const std::string period = "p" + std::to_string(p);
      ASSERT_TRUE(tx.InsertMissionState({id, period, p, "{}", MissionStatus::Open, "t" + period}));
    }
    // A state of another account in a period that is asked for below; it must not appear in the
    // result.
    ASSERT_TRUE(tx.InsertMissionState({other, "p1", 1, "{}", MissionStatus::Open, "other"}));
  });
  Write([&](Tx& tx) {
    // More periods than one read takes, one of them without states.
    const auto states = tx.MissionStatesOfPeriods(id, {"p1", "p2", "p3", "p5", "p6", "none"});
    std::vector<std::string> periods;
    for (const auto& s : states) {
      EXPECT_EQ(s.accountId, id);
      periods.push_back(s.period);
    }
    // Sorted first, as the test does not rely on an order between periods. p4 was stored but not
    // asked for and "none" has no rows, so five of the six names asked for come back.
    std::sort(periods.begin(), periods.end());
    EXPECT_EQ(periods, (std::vector<std::string>{"p1", "p2", "p3", "p5", "p6"}));
    EXPECT_TRUE(tx.MissionStatesOfPeriods(id, {}).empty());
  });
}

TEST_P(StoreTest, ConditionalUpdatesHappenOnce) {
  const int64_t id = NewAccount("dev");
  Write([&](Tx& tx) {
    EXPECT_TRUE(tx.InsertMissionState({id, "d1", 7, "{}", MissionStatus::Claimable, "tx7"}));
    // Account, period and mission number 7 are already taken, so a new transaction id does not
    // make it a second state.
    EXPECT_FALSE(tx.InsertMissionState({id, "d1", 7, "{}", MissionStatus::Open, "tx8"}));
    // Changes the status only if it is still the expected one. The first call moves Claimable to
    // Claimed; the second no longer finds Claimable, so a reward can be given out on the true
    // result alone.
    EXPECT_TRUE(tx.SetMissionStatus(id, "tx7", MissionStatus::Claimable, MissionStatus::Claimed));
    EXPECT_FALSE(tx.SetMissionStatus(id, "tx7", MissionStatus::Claimable, MissionStatus::Claimed));
    // Raises upgrade 2 from level 1 to 2. Nothing was stored for it before, so a new account
    // counts as level 1; the repeat fails because the level is now 2.
    EXPECT_TRUE(tx.SetUpgradeLevel(id, 2, 1, 2));
    EXPECT_FALSE(tx.SetUpgradeLevel(id, 2, 1, 2));
    EXPECT_EQ(tx.UpgradeLevels(id).at(2), 2);
    // Purchases are counted per item and period: two on d1 give 2 there and leave d2 at 0.
    tx.AddPurchase(id, "p", "d1");
    tx.AddPurchase(id, "p", "d1");
    EXPECT_EQ(tx.PurchaseCount(id, "p", "d1"), 2);
    EXPECT_EQ(tx.PurchaseCount(id, "p", "d2"), 0);
    tx.StoreReply(id, "claim_reward", "r1", "{\"a\":1}", 0);
    // The first reply stays. A repeated request is thus answered with what was sent the first
    // time, even if handling it again would give another answer.
    tx.StoreReply(id, "claim_reward", "r1", "{\"a\":2}", 0);
    EXPECT_EQ(tx.StoredReply(id, "claim_reward", "r1"), "{\"a\":1}");
  });
  Write([&](Tx& tx) { EXPECT_EQ(tx.MissionStates(id, "d1").at(0).status, MissionStatus::Claimed); });
}

TEST_P(StoreTest, ReferralBonusesAreClaimedOnce) {
  const int64_t referrer = NewAccount("a");
  const int64_t one = NewAccount("b");
  const int64_t two = NewAccount("c");
  Write([&](Tx& tx) {
    EXPECT_TRUE(tx.SetReferredBy(one, referrer));
    // A referrer can be set once; naming another later is refused and the first one stays.
    EXPECT_FALSE(tx.SetReferredBy(one, two));
    tx.InsertReferral(referrer, one, 150, 0);
    tx.InsertReferral(referrer, two, 150, 0);
    EXPECT_EQ(tx.ReferralCount(referrer), 2);
    EXPECT_EQ(tx.ReferralSummary(one).count, 0);
    // Two referrals of 150 each give 300. The claim returns that sum and marks it as paid, so the
    // next claim gets 0 while the count of referrals stays 2.
    EXPECT_EQ(tx.UnclaimedReferralBonus(referrer), 300);
    EXPECT_EQ(tx.ClaimReferralBonus(referrer), 300);
    EXPECT_EQ(tx.ClaimReferralBonus(referrer), 0);
    EXPECT_EQ(tx.ReferralSummary(referrer).count, 2);
    EXPECT_EQ(tx.ReferralSummary(referrer).unclaimed, 0);
  });
}

TEST_P(StoreTest, AbuseCountersCountWithinTheirWindows) {
  const int64_t guest = NewAccount("dev");
  const int64_t c = NewCharacter(guest);
  Write([&](Tx& tx) {
    EXPECT_EQ(tx.GuestSecretHash(guest), "");
    // Replaces the device id the guest was created with: from here on it is found under
    // "device-hash", as the second transaction checks.
    EXPECT_TRUE(tx.SetGuestDevice(guest, "device-hash", "secret-hash"));
    tx.RecordGuestSignup("addr", "device-hash", 100);
    tx.RecordGuestSignup("addr", "other", 200);
    // "short" and "long" are opened at second 0 and "later" at second 5, which gives the pairs {0,
    // 2} and {5, 1} below. Closing "short" does not take its opening out of the count.
    ASSERT_TRUE(tx.InsertRun(MakeRun("short", guest, c)));
    ASSERT_TRUE(tx.InsertRun(MakeRun("long", guest, c)));
    tls::Run later = MakeRun("later", guest, c);
    later.openedAt = 5;
    ASSERT_TRUE(tx.InsertRun(later));
    tls::Run shortRun = MakeRun("short", guest, c, RunState::Accepted, 10);
    EXPECT_TRUE(tx.CloseRun(shortRun));
    tx.InsertReferral(guest, NewAccountIn(tx, "r1"), 150, 500);
    // A referral with a bonus of 0 is not a paid one: counted from 0 only the first is found, and
    // from 501 none, although this one dates from 600.
    tx.InsertReferral(guest, NewAccountIn(tx, "r2"), 0, 600);
    Otp o;
    o.email = "a@b.com";
    o.deviceId = "phone";
    o.sends = 2;
    o.windowStart = 1000;
    tx.InsertOtp(o);
    // Two codes for one address from two devices, with 2 and 3 sends. They are found separately by
    // device, but their sends add up to 5 for the address.
    o.deviceId = "tablet";
    o.sends = 3;
    tx.InsertOtp(o);
  });
  Write([&](Tx& tx) {
    EXPECT_EQ(tx.GuestSecretHash(guest), "secret-hash");
    EXPECT_TRUE(tx.GuestByDevice("device-hash"));
    // The start of the window belongs to it: from 100 both sign-ups count, from 101 only the one
    // at 200.
    EXPECT_EQ(tx.GuestSignupsFromAddress("addr", 100), 2);
    EXPECT_EQ(tx.GuestSignupsFromAddress("addr", 101), 1);
    EXPECT_EQ(tx.GuestSignupsFromDevice("device-hash", 0), 1);
    using Opens = std::vector<std::pair<int64_t, int64_t>>;
    EXPECT_EQ(tx.RunOpensBySecond(guest, 0), (Opens{{0, 2}, {5, 1}}));
    EXPECT_EQ(tx.RunOpensBySecond(guest, 1), (Opens{{5, 1}}));
    EXPECT_EQ(tx.RunOpensBySecond(guest, 6), Opens{});
    EXPECT_EQ(tx.AccountById(guest)->runWindow, "");  // a new account has an empty window, not none
    tx.SetRunWindow(guest, "5:1");
    EXPECT_EQ(tx.AccountById(guest)->runWindow, "5:1");
    EXPECT_EQ(tx.PaidReferralsSince(guest, 0), 1);
    EXPECT_EQ(tx.PaidReferralsSince(guest, 501), 0);
    EXPECT_EQ(tx.LatestOtpForDevice("a@b.com", "tablet")->sends, 3);
    EXPECT_FALSE(tx.LatestOtpForDevice("a@b.com", "watch"));
    EXPECT_EQ(tx.OtpSendsSince("a@b.com", 1000), 5);
    EXPECT_EQ(tx.OtpSendsSince("a@b.com", 1001), 0);
  });
}

TEST_P(StoreTest, RankingsOrderByScoreThenAge) {
  const int64_t a = NewAccount("a");
  const int64_t b = NewAccount("b");
  const int64_t c = NewAccount("c");
  const int64_t ca = NewCharacter(a);
  Write([&](Tx& tx) {
    tx.RaiseBests(a, 500, 10);
    tx.RaiseBests(b, 900, 10);
    tx.RaiseBests(c, 500, 10);
    // A lower score leaves the best at 900, so b stays on top.
    tx.RaiseBests(b, 100, 5);  // bests never fall
    tx.SetSelectedCharacter(a, ca);
    tx.InsertRun(MakeRun("r1", a, ca));
    // Both runs belong to a. r1 ends at 100 with 40 points and r2 at 300 with 70, so the window
    // from 0 to 200 must give 40 although a has done better since.
    tx.InsertRun(MakeRun("r2", a, ca));
    tx.CloseRun(MakeRun("r1", a, ca, RunState::Accepted, 100, 40));
    tx.CloseRun(MakeRun("r2", a, ca, RunState::Accepted, 300, 70));  // outside the window
  });
  Write([&](Tx& tx) {
    const auto top = tx.TopScores(10);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].accountId, b);
    // a and c both have 500 points; the account created first ranks higher, which puts a second
    // and c third.
    EXPECT_EQ(top[1].accountId, a);
    EXPECT_EQ(top[1].characterKey, "surfer_kai");
    EXPECT_EQ(tx.TopScoreRank(c), 3);
    const auto week = tx.TournamentTop(0, 200, 10);
    ASSERT_EQ(week.size(), 1u);
    EXPECT_EQ(week[0].score, 40);
    EXPECT_EQ(tx.TournamentScore(a, 0, 200), 40);
    // -1 marks a player without an accepted run in the window, which keeps it apart from one who
    // scored 0.
    EXPECT_EQ(tx.TournamentScore(b, 0, 200), -1);
    EXPECT_EQ(tx.TournamentRank(a, 40, 0, 200), 1);
  });
}

TEST_P(StoreTest, ReopeningKeepsDataAndAppliesNoMigrationTwice) {
  const int64_t id = NewAccount("dev");
  // The old store is closed before the new one opens. The second opening meets a schema that is
  // already up to date and must leave it and its rows alone.
  store.reset();
  std::string error;
  store = Open(error);
  ASSERT_TRUE(store) << error;
  EXPECT_EQ(Read(id).aid, "aid-dev");
}

TEST_P(StoreTest, ParallelWritersOfOneAccountLoseNoUpdate) {
  const int64_t id = NewAccount("dev");
  constexpr int kThreads = 8;
  constexpr int kEach = 25;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) {
        const StoreError e = store->Run(true, [&](Tx& tx) {
          // Without the lock two threads could both read "7" and both write "8", and one step
          // would be missing from the final 8 * 25 = 200.
          tx.LockAccount(id);
          const auto a = tx.AccountById(id);
          // Read, then write the value read plus one: updates are lost without the lock.
          if (a) tx.SetNickname(id, std::to_string(std::stoi("0" + a->nickname) + 1), 0);
        });
        if (e != StoreError::None) ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(Read(id).nickname, std::to_string(kThreads * kEach));
}

TEST_P(StoreTest, ASessionIsReadWithItsAccountWhileLive) {
  const int64_t id = NewAccount("dev", false, "a@b.com", 70);
  Write([&](Tx& tx) {
    tx.InsertSession({"h1", id, "dev", TokenKind::Session, 0, 100});
    // Expires at 10 and so is dead at 50. It is refused just like the token hash that was never
    // stored.
    tx.InsertSession({"gone", id, "dev", TokenKind::Session, 0, 10});
  });
  Write([&](Tx& tx) {
    const auto found = tx.LiveSessionAccount("h1", 50, true);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->session.deviceId, "dev");
    EXPECT_EQ(found->account.id, id);
    EXPECT_EQ(found->account.email, "a@b.com");
    EXPECT_EQ(found->account.coins, 70);
    EXPECT_FALSE(tx.LiveSessionAccount("gone", 50, false));
    EXPECT_FALSE(tx.LiveSessionAccount("nope", 50, false));
  });
}

// What a writer read of its account while holding it is still true when it writes: no update of
// another request in between is lost.
TEST_P(StoreTest, AWriterThatReadsItsAccountHoldsItUntilItCommits) {
  constexpr int kThreads = 8;
  const int64_t id = NewAccount("dev");
  Write([&](Tx& tx) { tx.InsertSession({"h1", id, "dev", TokenKind::Session, 0, 100}); });
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      const StoreError e = store->Run(true, [&](Tx& tx) {
        // LockAccount is not called here: the read itself, asked for with true, has to hold the
        // account until the commit.
        const auto found = tx.LiveSessionAccount("h1", 50, true);
        if (!found) return;
        // Widens the gap between reading and writing, so that without the hold other threads would
        // very likely read the same name.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Each writer adds one letter to the name it read. Eight letters at the end mean that
        // nobody wrote over another's update; a lost one, or a session not found, would leave
        // fewer.
        tx.SetNickname(id, found->account.nickname + "a", 0);
      });
      EXPECT_EQ(e, StoreError::None);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(Read(id).nickname, std::string(kThreads, 'a'));
}

TEST_P(StoreTest, ARunIsCreditedInOneWrite) {
  const int64_t id = NewAccount("dev", true, "", 100);
  Write([&](Tx& tx) {
    EXPECT_FALSE(tx.HasFinishedRun(id, 0));  // nothing credited yet
    // The arguments after the id are coins, score, distance, length of the ride and whether
    // onboarding is done; each is checked below on its own.
    EXPECT_TRUE(tx.CreditRun(id, 12, 900, 150, 30, false));
    EXPECT_TRUE(tx.CreditRun(id, 0, 500, 300, 10, true));  // bests never fall, each on its own
    EXPECT_TRUE(tx.CreditRun(id, 5, 0, 400, 20, false));   // no score to raise the best by
    // The wallet cannot cover -1000, so the whole credit is refused, including its ride of 90: the
    // longest stays 30.
    EXPECT_FALSE(tx.CreditRun(id, -1000, 0, 0, 90, false));
    EXPECT_TRUE(tx.HasFinishedRun(id, 30));
    EXPECT_FALSE(tx.HasFinishedRun(id, 31));  // the refused credit's ride does not count
  });
  const Account a = Read(id);
  // 100 + 12 + 0 + 5 = 117. The best score comes from the first credit and the longest distance
  // from the third, and onboarding stays done although the third passes false.
  EXPECT_EQ(a.coins, 117);
  EXPECT_EQ(a.highScore, 900);
  EXPECT_EQ(a.longestDistance, 400);
  EXPECT_TRUE(a.onboardingDone);
}

// Writers that queue together commit together: one failing request must fail alone, and the
// others' writes, discards included, land as each asked.
TEST_P(StoreTest, ParallelWritersFailAndDiscardEachOnTheirOwn) {
  constexpr int kThreads = 12;
  constexpr int kRounds = 20;
  std::vector<int64_t> ids;
  // The accounts are created before the first thread starts, so the threads only read ids.
  for (int t = 0; t < kThreads; ++t) ids.push_back(NewAccount("dev" + std::to_string(t)));
  std::vector<int> unavailable(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        const StoreError e = store->Run(true, [&](Tx& tx) {
          // Every writer adds 10 coins first. What follows depends on t % 3: 0 keeps them, 1 fails
          // on the insert and 2 discards, so four writers of each kind run side by side.
          tx.AddToWallet(ids[t], 10, 0);
          if (t % 3 == 1) tx.InsertRun(MakeRun("bad", 999999, 999999));  // fails: no such account
          if (t % 3 == 2) tx.Discard();
        });
        // Each thread counts in an element of its own, so the counters need no lock; they are read
        // after the join.
        if (e != StoreError::None) ++unavailable[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    const bool kept = t % 3 == 0;
    // Writers that keep their work end at 100 + 10 * 20 = 300. The others stay at 100, but only
    // the failing ones are told of an error, once per round.
    EXPECT_EQ(Read(ids[t]).coins, kept ? 100 + 10 * kRounds : 100) << "writer " << t;
    EXPECT_EQ(unavailable[t], t % 3 == 1 ? kRounds : 0) << "writer " << t;
  }
}

TEST_P(StoreTest, ARequestThatReadsNothingRunsWithoutATransaction) {
  bool ran = false;
  EXPECT_EQ(store->Run(TxMode::NoData, [&](Tx&) { ran = true; }), StoreError::None);
  EXPECT_TRUE(ran);
  // In this mode there is no transaction to read in, so touching the data turns the run into an
  // error. A request wrongly marked as needing no data shows up at once.
  EXPECT_EQ(store->Run(TxMode::NoData, [&](Tx& tx) { tx.AccountById(1); }), StoreError::Unavailable);
}

TEST_P(StoreTest, ASchemaNewerThanTheServerKnowsIsRefused) {
  store.reset();
  std::string error;
  // A plain connection beside the store, to write a version into the migration table that the
  // store would not write itself. The store is closed before and this connection afterwards, so
  // Open starts from a database nobody is using.
  std::unique_ptr<SqlConnection> raw =
      GetParam() == "postgres"
          ? std::unique_ptr<SqlConnection>(PostgresConnection::Open(database->Url(), error))
          : std::unique_ptr<SqlConnection>(SqliteConnection::Open((dir.Path() / "store.db").string(), error));
  ASSERT_TRUE(raw) << error;
  ASSERT_EQ(raw->Exec("INSERT INTO schema_migrations (version, name) VALUES (9999, 'from the future')").status,
            SqlStatus::Ok);
  raw.reset();
  EXPECT_FALSE(Open(error));
  EXPECT_NE(error.find("newer than this server knows"), std::string::npos) << error;
}

// A database written by the previous server (runs indexed by account, a rowid under runs and
// sessions) migrates in place when the new one starts: every row stays readable, and each account's
// longest accepted ride, now kept on the account, comes from the runs it already had.
TEST_P(StoreTest, ADatabaseOfThePreviousSchemaMigratesWithItsRows) {
  constexpr int64_t kPreviousVersion = 4;
  store.reset();
  std::string error;
  // The database made in SetUp already has the current schema, so the old one has to be built in a
  // database or file of its own.
  std::unique_ptr<PostgresDatabase> previous;
  std::unique_ptr<SqlConnection> raw;
  const auto file = dir.Path() / "previous.db";
  if (GetParam() == "postgres") {
    previous = PostgresDatabase::Create(error);
    ASSERT_TRUE(previous) << error;
    raw = PostgresConnection::Open(previous->Url(), error);
  } else {
    raw = SqliteConnection::Open(file.string(), error);
  }
  ASSERT_TRUE(raw) << error;
  const auto& all = GetParam() == "postgres" ? PostgresMigrations() : SqliteMigrations();
  std::vector<Migration> steps;
  for (const Migration& m : all) {
    // Applying only the steps up to version 4 gives the old schema exactly as those migrations
    // define it, without a copy of it kept in the test.
    if (m.version <= kPreviousVersion) steps.push_back(m);
  }
  ASSERT_TRUE(ApplyMigrations(*raw, steps, GetParam() == "postgres" ? "BEGIN" : "BEGIN IMMEDIATE", error)) << error;
  // Rider 1 has an accepted ride of 30 seconds (100 to 130), one of 5 (200 to 205) and a refused
  // one of 600 (300 to 900). Account 2 has only a pending run. Plain SQL is used because the
  // store's own statements expect the new schema.
  for (const char* sql : {
           "INSERT INTO accounts (id, aid, device_id, guest, coins, cans, referral_code, referral_trans_id, created_at, "
           "run_window) VALUES (1, 'aid-rider', 'dev-rider', 1, 50, 2, 'CODE1', 'trans-1', 0, ''), "
           "(2, 'aid-new', 'dev-new', 1, 10, 2, 'CODE2', 'trans-2', 0, NULL)",
           "INSERT INTO characters (id, account_id, unit_id, unit_type, template_key, xp, energy, damage) VALUES "
           "(7, 1, '101', 1, 'surfer_kai', 40, 90, 10), (8, 2, '101', 1, 'surfer_kai', 0, 100, 0)",
           "INSERT INTO runs (game_id, account_id, character_id, opened_at, closed_at, state, ded_value, score, reply) "
           "VALUES ('long', 1, 7, 100, 130, 1, 1, 700, '{\"status\":\"S\"}'), "
           "('short', 1, 7, 200, 205, 1, 1, 900, ''), ('refused', 1, 7, 300, 900, 2, 1, 0, ''), "
           "('pending', 2, 8, 400, 0, 0, 1, 0, '')",
           "INSERT INTO sessions (token_hash, account_id, device_id, kind, created_at, expires_at) VALUES "
           "('hash-rider', 1, 'dev-rider', 1, 0, 10000)",
       }) {
    ASSERT_EQ(raw->Exec(sql).status, SqlStatus::Ok) << sql;
  }
  raw.reset();

  // Opening the store is what runs the remaining migrations; no separate step is needed.
  store = GetParam() == "postgres" ? OpenPostgresStore(previous->Url(), error) : OpenSqliteStore(file.string(), error);
  ASSERT_TRUE(store) << error;
  Write([&](Tx& tx) {
    const auto found = tx.LiveSessionAccount("hash-rider", 500, true);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->account.aid, "aid-rider");
    EXPECT_EQ(found->account.coins, 50);
    const auto run = tx.RunWithCharacter("long");
    ASSERT_TRUE(run && run->character);
    EXPECT_EQ(run->run.state, RunState::Accepted);
    EXPECT_EQ(run->run.score, 700);
    EXPECT_EQ(run->run.reply, "{\"status\":\"S\"}");
    EXPECT_EQ(run->character->xp, 40);
    // The ride that counts is the longest accepted one: a refused run's length does not.
    EXPECT_TRUE(tx.HasFinishedRun(1, 30));
    EXPECT_FALSE(tx.HasFinishedRun(1, 31));
    EXPECT_FALSE(tx.HasFinishedRun(2, 0));
    // The better score, 900, belongs to the shorter ride: score and longest ride are taken from
    // the runs independently.
    EXPECT_EQ(tx.TournamentScore(1, 0, 1000), 900);
    using Opens = std::vector<std::pair<int64_t, int64_t>>;
    // From 150 on, the run opened at 100 is left out. The refused run at 300 does count, as
    // openings are counted whatever became of the run.
    EXPECT_EQ(tx.RunOpensBySecond(1, 150), (Opens{{200, 1}, {300, 1}}));
    tx.AbandonOpenRuns(2, 450);
    EXPECT_EQ(tx.RunById("pending")->state, RunState::Abandoned);
    // After the pending run is abandoned the migrated table takes a new one for the same account
    // and character.
    EXPECT_TRUE(tx.InsertRun(MakeRun("next", 2, 8)));
  });
}

// The generator uses the parameter as the test's suffix, so a failure names its backend.
INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace tls::test

namespace tls::test {
namespace {

// A damaged SQLite file is refused at start, naming the file, instead of failing every request.
struct Damage {
  // Becomes part of the test's name, so it has to keep to characters GoogleTest allows there,
  // without spaces.
  const char* name;
  std::function<void(const std::filesystem::path&)> apply;
};

// Opening for both reading and writing keeps the existing content, where writing alone would empty
// the file. Within the file's length only the bytes from offset on change and the size stays the
// same.
void Overwrite(const std::filesystem::path& file, std::uintmax_t offset, std::size_t length) {
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(offset));
  const std::string garbage(length, '\x5a');
  f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
}

class DamagedSqliteFile : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedSqliteFile, IsRefusedAtStartWithTheFileNamed) {
  TempDir dir;
  const auto file = dir.Path() / "store.db";
  {
    std::string error;
    auto store = OpenSqliteStore(file.string(), error);
    ASSERT_TRUE(store) << error;
    // Enough rows for the accounts to span many pages.
    ASSERT_EQ(store->Run(true,
                         [](Tx& tx) {
                           // Runs in one transaction, so the 400 rows are committed together; the
                           // long nicknames help to fill the pages.
                           for (int i = 0; i < 400; ++i) {
                             Account a;
                             a.aid = "aid-" + std::to_string(i);
                             a.deviceId = "device-" + std::to_string(i);
                             a.nickname = std::string(40, 'n');
                             a.referralCode = "CODE" + std::to_string(i);
                             a.referralTransId = "trans-" + std::to_string(i);
                             tx.InsertAccount(a);
                           }
                         }),
              StoreError::None);
  }  // the last connection closes: the WAL is folded into the file
  // A leftover WAL could still hold the pages damaged next, or the rows might not be in the main
  // file yet, and the damage would then test something else.
  ASSERT_FALSE(std::filesystem::exists(dir.Path() / "store.db-wal"));
  GetParam().apply(file);
  std::string error;
  EXPECT_FALSE(OpenSqliteStore(file.string(), error));
  EXPECT_NE(error.find(file.string()), std::string::npos) << error;
}

// The kinds go from a text file in place of the database to damage that leaves the header whole.
// The middle page's offset is rounded down to a multiple of 4096: for a file of 100000 bytes, half
// is 50000, and 12 * 4096 = 49152 is where the overwriting starts. Cutting in half keeps a
// readable first part whose header no longer fits the file's length.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DamagedSqliteFile,
    ::testing::Values(
        Damage{"NotADatabase", [](const auto& f) { std::ofstream(f, std::ios::trunc) << "these are my notes\n"; }},
        Damage{"HeaderOverwritten", [](const auto& f) { Overwrite(f, 0, 100); }},
        Damage{"PageInTheMiddleOverwritten",
               [](const auto& f) { Overwrite(f, std::filesystem::file_size(f) / 2 / 4096 * 4096, 4096); }},
        Damage{"CutInHalf",
               [](const auto& f) { std::filesystem::resize_file(f, std::filesystem::file_size(f) / 2); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tls::test
