#pragma once
#include <string>

#include "game/net/network_session.hpp"

/// The session fields of every request, read when the request is made: the device id and platform
/// from the hub, the e-mail, account id and token from the stored player record. Empty while the
/// hub or the player data is missing.
class PlayerDataSession : public INetworkSession {
 public:
  std::string Device_Id() const override;
  int PlatFormCode() const override;
  std::string EmailId() const override;
  std::string Gid() const override;
  std::string Token() const override;
  void SetCanShowAdsToThisUser(bool canShow) override;
};
