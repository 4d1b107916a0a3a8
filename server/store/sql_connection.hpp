#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tls {

/// A statement parameter: NULL, an integer or text.
using SqlValue = std::variant<std::monostate, int64_t, std::string>;

/// One result row. A column is NULL, an integer or text, as the backend gave it: SQLite hands
/// integers over as integers (no text is made for them), libpq everything as text.
class SqlRow {
 public:
  explicit SqlRow(std::vector<SqlValue> columns) : columns(std::move(columns)) {}
  bool IsNull(std::size_t i) const { return i >= columns.size() || columns[i].index() == 0; }
  std::string Text(std::size_t i) const;
  /// The column as text, moved out of the row (which is left without it): a reader that reads each
  /// column once makes no second copy of its strings.
  std::string Take(std::size_t i);
  int64_t Int(std::size_t i) const;

 private:
  std::vector<SqlValue> columns;
};

enum class SqlStatus { Ok, Conflict, Failed };

struct SqlResult {
  SqlStatus status = SqlStatus::Ok;
  std::string error;
  std::vector<SqlRow> rows;
  int64_t affected = 0;
};

/// One database connection. Statements are prepared once per connection and looked up by id.
class SqlConnection {
 public:
  virtual ~SqlConnection() = default;
  /// Runs fixed SQL text without parameters (transaction control, migrations).
  virtual SqlResult Exec(std::string_view sql) = 0;
  /// Runs the statement `id` of the backend's statement table with `params` bound in order.
  virtual SqlResult Query(int id, const std::vector<SqlValue>& params) = 0;
};

}  // namespace tls
