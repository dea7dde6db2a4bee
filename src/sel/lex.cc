/*
 * Implements the scanning loop of Lex. nextToken resets the token, scan passes over literal text,
 * white space and comments, then picks the token kind by its first byte, and any scriptlet text
 * gathered on the way is attached afterwards. Words are checked against NaN, the booleans, the
 * keyword table and the reserved-word table, in that order; reserved words and illegal bytes
 * become ERROR tokens. In scriptlet mode "<?" or "<?JS" enters script and "?>" returns to text,
 * with _openKind recording which opener was seen.
 */
#include "sel/lex.h"

#include <limits>
#include <utility>

#include "core/text_utils.h"

namespace tessary {

namespace {

bool isWordStart(char c) { return isAsciiLetter(c) || c == '_' || c == '$'; }
bool isWordPart(char c) { return isWordStart(c) || isAsciiDigit(c); }
// ASCII punctuation; '_' and '$' belong to words.
bool isPunctuation(char c) {
  // '$' lies inside the first range and '_' inside the third, hence the exclusions.
  const bool punct = (c >= '!' && c <= '/') || (c >= ':' && c <= '@') ||
                     (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
  return punct && c != '_' && c != '$';
}

// No leading zero is added: byte 0x07 gives "0x7", 0xAB gives "0xab".
std::string hexByte(unsigned char c) {
  const char* digits = "0123456789abcdef";
  std::string text = "0x";
  if (c >= 16) text += digits[c >> 4];
  text += digits[c & 15];
  return text;
}

struct Word {
  std::string_view text;
  Token::Type type;
};

constexpr Word kKeywords[] = {
    {"break", Token::kKeywordBreak},       {"case", Token::kKeywordCase},
    {"catch", Token::kKeywordCatch},       {"continue", Token::kKeywordContinue},
    {"debugger", Token::kKeywordDebugger}, {"default", Token::kKeywordDefault},
    {"delete", Token::kKeywordDelete},     {"do", Token::kKeywordDo},
    {"else", Token::kKeywordElse},         {"finally", Token::kKeywordFinally},
    {"for", Token::kKeywordFor},           {"function", Token::kKeywordFunction},
    {"if", Token::kKeywordIf},             {"in", Token::kKeywordIn},
    {"instanceof", Token::kKeywordInstanceof}, {"new", Token::kKeywordNew},
    {"return", Token::kKeywordReturn},     {"switch", Token::kKeywordSwitch},
    {"this", Token::kKeywordThis},         {"throw", Token::kKeywordThrow},
    {"try", Token::kKeywordTry},           {"typeof", Token::kKeywordTypeof},
    {"var", Token::kKeywordVar},           {"let", Token::kKeywordLet},
    {"void", Token::kKeywordVoid},         {"while", Token::kKeywordWhile},
    {"with", Token::kKeywordWith},         {"null", Token::kLiteralNull},
    {"undefined", Token::kLiteralUndefined},
};

// Words kept back for later versions of the language.
constexpr std::string_view kReserved[] = {
    "class",  "const",      "enum",      "export",  "extends", "import",    "super",  "implements",
    "interface", "package", "private",   "protected", "public", "static",   "yield",
};

}  // namespace

Lex::Lex(std::string_view source, int firstLine, int firstColumn, bool scriptletMode)
    : _src(source),
      _line(firstLine),
      _column(firstColumn),
      _scriptletMode(scriptletMode),
      _inText(scriptletMode) {}

// Any other byte gives -1, which ends a run of hexadecimal digits.
int Lex::toHexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char Lex::advance() {
  // At the end nothing moves and NUL comes back. A newline restarts the column at 1; any other
  // byte, including each byte of a multi-byte character, adds one column.
  if (atEnd()) return '\0';
  const char c = _src[_pos++];
  if (c == '\n') {
    ++_line;
    _column = 1;
  } else {
    ++_column;
  }
  return c;
}

void Lex::advance(size_t n) {
  while (n-- > 0) advance();
}

Token& Lex::nextToken(Token& token) {
  token.reset();
  scan(token);
  if (_textPending) {
    // The text gathered before this token goes with it, then the buffer empties so the next token
    // carries only newer text.
    token.setScriptletText(std::move(_literalText), _openKind);
    _literalText.clear();
    _textPending = false;
  }
  return token;
}

void Lex::scan(Token& token) {
  bool space = false;
  for (;;) {
    if (_inText) {
      // Set even when no text follows, so the token after "?>" carries a text that may be empty.
      _textPending = true;
      skipLiteralText();
    }
    space |= skipSpace();
    // After "?>" the loop goes round again to gather text before looking for a token.
    if (_scriptletMode && !_inText && startsWith("?>")) {
      advance(2);
      _inText = true;
      continue;
    }
    token.setPosition(_line, _column, space);
    if (peek() != '/' || (peek(1) != '/' && peek(1) != '*')) break;
    // An unterminated comment returns with the ERROR token already set.
    if (!skipComment(token)) return;
    // A comment separates tokens as white space does.
    space = true;
  }
  const char c = peek();
  if (atEnd()) {
    token.set(Token::kEnd);
  } else if (c == '"' || c == '\'') {
    scanString(token);
  } else if (isAsciiDigit(c) || (c == '.' && isAsciiDigit(peek(1)))) {
    scanNumber(token);
  } else if (c == '/' && token.regexAllowed()) {
    scanRegex(token);
  } else if (isPunctuation(c)) {
    token.setPunct(advance());
  } else if (!isWordStart(c)) {
    advance();
    token.set(Token::kError,
              "Illegal character " + hexByte(static_cast<unsigned char>(c)) + " encountered");
  } else {
    scanWord(token);
  }
}

bool Lex::skipLiteralText() {
  while (!atEnd()) {
    // Example: "a<?JS x" keeps "a" as text, sets _openKind false and consumes "JS"; "a<? x" sets
    // _openKind true.
    if (startsWith("<?")) {
      advance(2);
      _openKind = !startsWith("JS");
      if (!_openKind) advance(2);
      _inText = false;
      return true;
    }
    _literalText.push_back(advance());
  }
  return false;
}

bool Lex::skipSpace() {
  bool skipped = false;
  while (!atEnd() && isAsciiSpace(peek())) {
    advance();
    skipped = true;
  }
  return skipped;
}

// At "//" or "/*". False, with token the ERROR, when the input ends inside
// the comment: a "//" comment needs the newline that ends it.
bool Lex::skipComment(Token& token) {
  // Kept for the message of an unterminated block comment.
  const int line = _line;
  const int column = _column;
  const bool lineComment = peek(1) == '/';
  advance(2);
  while (!atEnd()) {
    // The newline goes with the comment, so the next token starts on the following line.
    if (lineComment && peek() == '\n') {
      advance();
      return true;
    }
    if (!lineComment && startsWith("*/")) {
      advance(2);
      return true;
    }
    advance();
  }
  if (lineComment) {
    token.set(Token::kError, "End of file encountered in \"//\" comment");
  } else {
    token.set(Token::kError, "End of file encountered in \"/*\" comment (Beginning at Line: " +
                                 std::to_string(line) + ", Position: " + std::to_string(column) +
                                 ")");
  }
  return false;
}

void Lex::scanWord(Token& token) {
  const size_t start = _pos;
  while (!atEnd() && isWordPart(peek())) advance();
  const std::string_view word(_src.data() + start, _pos - start);
  // NaN becomes a number token and true and false booleans, never identifiers.
  if (word == "NaN") {
    token.set(std::numeric_limits<double>::quiet_NaN());
    return;
  }
  if (word == "true" || word == "false") {
    token.set(word == "true");
    return;
  }
  // null and undefined come through the keyword table as literal tokens.
  for (const Word& keyword : kKeywords) {
    if (word == keyword.text) {
      token.set(keyword.type);
      return;
    }
  }
  for (std::string_view reserved : kReserved) {
    if (word == reserved) {
      token.set(Token::kError, "Illegal use of reserved word, " + std::string(word));
      return;
    }
  }
  // Any other word, Infinity among them, is an identifier.
  token.set(Token::kIdent, word);
}

}  // namespace tessary
