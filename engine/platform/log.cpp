/*
 * Writes each log line to stderr and to an optional sink, after replacing secrets with a marker.
 * The text goes through three passes in a fixed order: values of secret keys, then digit codes
 * after "otp", then long random-looking runs. Each pass builds a new string and copies what it
 * does not replace. One mutex guards the sink pointer and the output, and the sink's destructor
 * takes it too.
 */
#include "engine/platform/log.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace tl {

namespace {

// Must stay shorter than kMinTokenRun and begin with '<': the otp pass stops at that character,
// and the word inside is too short for the long-run pass to replace again.
constexpr std::string_view kRedacted = "<redacted>";
constexpr size_t kMinTokenRun = 32;    // characters; shorter runs are words, ids and numbers
constexpr size_t kOtpMinDigits = 4;
constexpr size_t kOtpMaxDigits = 8;
constexpr size_t kOtpLookahead = 24;   // characters after the word "otp" searched for its code

// The cast matters in all these helpers: passing a negative char, as UTF-8 bytes can be, to the
// <cctype> functions is undefined.
bool IsAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool IsAlpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsKeyChar(char c) { return IsAlnum(c) || c == '_' || c == '-'; }
bool IsTokenChar(char c) { return IsAlnum(c) || c == '+' || c == '/' || c == '_' || c == '-'; }

// Ends an unquoted value, so in "token=abc&user=7" only "abc" is hidden and the rest of the query
// stays readable.
bool IsValueStop(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0 || c == '&' || c == ',' || c == ';' ||
         c == '"' || c == '\'' || c == '}' || c == ']' || c == ')' || c == '<' || c == '>';
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Compares without regard to case. Suffix matching covers compound names such as "sessionToken" or
// "access_token", while "otp" must be the whole key or follow '_' or '-', so words merely ending
// in those letters do not count.
bool IsSecretKey(std::string_view key) {
  const std::string k = Lower(key);
  if (k == "authorization" || k == "x-api-key" || k == "otp") return true;
  if (EndsWith(k, "token") || EndsWith(k, "password")) return true;
  return EndsWith(k, "_otp") || EndsWith(k, "-otp");
}

bool IsAuthScheme(std::string_view word) {
  const std::string w = Lower(word);
  return w == "bearer" || w == "basic" || w == "token" || w == "digest";
}

size_t SkipBlanks(std::string_view text, size_t at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  return at;
}

size_t ScanUnquoted(std::string_view text, size_t at) {
  while (at < text.size() && !IsValueStop(text[at])) ++at;
  return at;
}

struct Span {
  size_t begin;
  size_t end;
};

// The value after "key=" or "key:" that is replaced; quotes around it stay in place.
Span ScanValue(std::string_view text, size_t at) {
  if (at >= text.size()) return {at, at};
  const char quote = text[at];
  if (quote == '"' || quote == '\'') {
    // A backslash skips the character after it, so an escaped quote does not end the value. That
    // step can jump past the end of the text, hence the clamp below.
    size_t end = at + 1;
    while (end < text.size() && text[end] != quote) end += text[end] == '\\' ? 2 : 1;
    return {at + 1, std::min(end, text.size())};
  }
  size_t end = ScanUnquoted(text, at);
  // "Authorization: Bearer abc" hides the credential, not only the scheme word.
  if (IsAuthScheme(text.substr(at, end - at)) && end < text.size() && text[end] == ' ') {
    const size_t next = SkipBlanks(text, end);
    const size_t nextEnd = ScanUnquoted(text, next);
    // With nothing after the scheme word, the span covers that word alone.
    if (nextEnd > next) end = nextEnd;
  }
  return {at, end};
}

std::string RedactKeyValues(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    // A key begins only where the character before it is not a key character, so a name is tested
    // whole and never from its middle.
    if (!IsKeyChar(text[i]) || (i > 0 && IsKeyChar(text[i - 1]))) {
      out += text[i++];
      continue;
    }
    size_t keyEnd = i;
    while (keyEnd < text.size() && IsKeyChar(text[keyEnd])) ++keyEnd;
    if (IsSecretKey(text.substr(i, keyEnd - i))) {
      size_t at = keyEnd;
      const char opening = i > 0 ? text[i - 1] : '\0';
      // In JSON the key's closing quote stands before the colon. It is skipped only when it
      // matches the quote that opened the key.
      if ((opening == '"' || opening == '\'') && at < text.size() && text[at] == opening) ++at;
      at = SkipBlanks(text, at);
      if (at < text.size() && (text[at] == '=' || text[at] == ':')) {
        const Span value = ScanValue(text, SkipBlanks(text, at + 1));
        if (value.end > value.begin) {
          // Copies the key, separator and any opening quote unchanged, so "token":"abc" becomes
          // "token":"<redacted>". Scanning resumes at the closing quote.
          out.append(text.substr(i, value.begin - i));
          out += kRedacted;
          i = value.end;
          continue;
        }
      }
    }
    // Reached for ordinary keys, and for secret ones with no separator or an empty value; only the
    // key is copied, so the text after it is still scanned.
    out.append(text.substr(i, keyEnd - i));
    i = keyEnd;
  }
  return out;
}

std::string RedactOtpCodes(std::string_view text) {
  // Lowering works byte by byte and keeps the length, so offsets found here are valid in the
  // original text too.
  const std::string lower = Lower(text);
  std::string out;
  size_t copied = 0;
  size_t from = 0;
  while ((from = lower.find("otp", from)) != std::string::npos) {
    const size_t wordEnd = from + 3;
    const bool wordStart = from == 0 || !IsAlnum(lower[from - 1]);
    // Moves on before any of the checks below can continue, or the same mention would be found
    // forever.
    from = wordEnd;
    // Skips "otp" inside a longer word, such as "option" spelled with other letters around it or
    // "otps".
    if (!wordStart || (wordEnd < lower.size() && IsAlpha(lower[wordEnd]))) continue;
    const size_t limit = std::min(lower.size(), wordEnd + kOtpLookahead);
    size_t at = wordEnd;
    // The code belongs to this mention only if it comes before the line ends or a redaction starts.
    while (at < limit && !IsDigit(lower[at]) && lower[at] != '\n' && lower[at] != '<') ++at;
    // Digits attached to a letter, as in "a1234", are part of an id and not taken for a code.
    if (at >= limit || !IsDigit(lower[at]) || IsAlnum(lower[at - 1])) continue;
    size_t end = at;
    while (end < lower.size() && IsDigit(lower[end])) ++end;
    const size_t digits = end - at;
    // "OTP is 482913" has six digits and is hidden; a run of 3 or 9 digits is kept, as is one
    // followed directly by a letter.
    if (digits < kOtpMinDigits || digits > kOtpMaxDigits || (end < lower.size() && IsAlpha(lower[end])))
      continue;
    out.append(text.substr(copied, at - copied));
    out += kRedacted;
    copied = end;
    from = end;
  }
  out.append(text.substr(copied));
  return out;
}

// Session tokens and keys are long random runs: long, and mixed with digits or both letter cases.
// Plain paths and words are long too, but lack that mix.
bool LooksRandom(std::string_view run) {
  bool digit = false, upper = false, lower = false, slash = false;
  for (const char c : run) {
    digit |= IsDigit(c);
    upper |= std::isupper(static_cast<unsigned char>(c)) != 0;
    lower |= std::islower(static_cast<unsigned char>(c)) != 0;
    slash |= c == '/';
  }
  // A run needs letters, plus either a digit or both cases. Mixed case alone does not count when
  // there is a slash, so a path like Assets/Textures stays readable.
  return (upper || lower) && (digit || (upper && lower && !slash));
}

std::string RedactLongRuns(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (!IsTokenChar(text[i])) {
      out += text[i++];
      continue;
    }
    size_t end = i;
    while (end < text.size() && IsTokenChar(text[end])) ++end;
    while (end < text.size() && text[end] == '=') ++end;  // base64 padding
    const std::string_view run = text.substr(i, end - i);
    if (run.front() == '/' || run.front() == '.' || run.front() == '~') {
      // A path: only a segment that is itself a long random run is hidden, so file names stay readable.
      size_t start = 0;
      // Using <= lets a run that ends in '/' yield one last empty segment, which ends the loop
      // through the npos break.
      while (start <= run.size()) {
        size_t slash = run.find('/', start);
        const std::string_view seg = run.substr(start, slash == std::string_view::npos ? run.npos : slash - start);
        if (seg.size() >= kMinTokenRun && LooksRandom(seg))
          out += kRedacted;
        else
          out.append(seg);
        if (slash == std::string_view::npos) break;
        out += '/';
        start = slash + 1;
      }
    } else if (run.size() >= kMinTokenRun && LooksRandom(run)) {
      out += kRedacted;
    } else {
      out.append(run);
    }
    i = end;
  }
  return out;
}

const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warn: return "warn";
    case LogLevel::Error: return "error";
  }
  return "?";
}

}  // namespace

LogSink* Log::sink = nullptr;

// Clears the pointer only if this sink is still the installed one, so destroying an older sink
// leaves its successor in place.
LogSink::~LogSink() {
  const std::lock_guard lock(Log::Mutex());
  if (Log::sink == this) Log::sink = nullptr;
}

// Created on first use, so logging also works while other files' static objects are being
// constructed.
std::mutex& Log::Mutex() {
  static std::mutex mutex;
  return mutex;
}

std::string Log::Redact(std::string_view text) {
  // Keys go first because their values may be short or plain words that the later passes would not
  // recognise.
  return RedactLongRuns(RedactOtpCodes(RedactKeyValues(text)));
}

void Log::Write(LogLevel level, std::string_view message) {
  // Redaction runs before the lock is taken, so threads wait for each other only during output.
  const std::string clean = Redact(message);
  const std::lock_guard lock(Mutex());
  std::fprintf(stderr, "[%s] %s\n", LevelName(level), clean.c_str());
  // Still under the lock, which is not recursive: a sink that logs from here would deadlock.
  if (sink != nullptr) sink->Write(level, clean);
}

void Log::SetSink(LogSink* newSink) {
  const std::lock_guard lock(Mutex());
  sink = newSink;
}

}  // namespace tl
