#pragma once

#include <string>

/// Who is asking: the device and the stored session the REST client adds to every request, and where
/// it reports the reply's ad switch. The player data and the hub implement it; tests set it by hand.
class INetworkSession {
 public:
  virtual ~INetworkSession() = default;

  virtual std::string Device_Id() const = 0;
  /// The platform code sent as `platform` (1 on Android).
  virtual int PlatFormCode() const = 0;
  virtual std::string EmailId() const = 0;
  /// The stored account id, sent as `aid`.
  virtual std::string Gid() const = 0;
  /// The stored session token, sent as the header Authorization.
  virtual std::string Token() const = 0;

  /// A reply's `user_settings.no_ads` switches interstitial ads for the rest of the session.
  virtual void SetCanShowAdsToThisUser(bool canShow) = 0;
};
