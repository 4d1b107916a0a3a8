#pragma once

#include "server/store/sql_connection.hpp"
#include "server/store/sql_statements.hpp"
#include "server/store/store.hpp"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tls {

/// A `Store` over SQL connections of one backend: a pool of connections, one transaction per call,
/// the repositories written once over the shared statement table.
class SqlStore : public Store {
 public:
  using ConnectionFactory = std::function<std::unique_ptr<SqlConnection>(std::string& error)>;

  SqlStore(SqlDialect dialect, ConnectionFactory factory, std::string description);

  StoreError Run(bool write, const std::function<void(Tx&)>& work) override;
  std::string Describe() const override { return description; }

 private:
  std::unique_ptr<SqlConnection> Acquire();
  void Release(std::unique_ptr<SqlConnection> connection);

  SqlDialect dialect;
  ConnectionFactory factory;
  std::string description;
  std::mutex poolMutex;
  std::vector<std::unique_ptr<SqlConnection>> pool;
};

}  // namespace tls
