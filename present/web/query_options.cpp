#include "present/web/query_options.h"

#include "options/messages.h"
#include "options/option_table.h"

namespace pelmorin {
namespace {

struct Parameter {
  std::string name;
  std::string value;
  bool hasValue = false;  // "name=..." rather than a bare "name"
};

int hexValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// As a browser decodes a form's fields; a '%' without two hex digits stays.
std::string decoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
               hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<Parameter> splitQuery(std::string_view query) {
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  std::vector<Parameter> parameters;
  while (!query.empty()) {
    const std::size_t end = query.find('&');
    const std::string_view field = query.substr(0, end);
    query.remove_prefix(end == std::string_view::npos ? query.size() : end + 1);
    if (field.empty()) continue;
    const std::size_t equals = field.find('=');
    Parameter p;
    p.name = decoded(field.substr(0, equals));
    if (equals != std::string_view::npos) {
      p.value = decoded(field.substr(equals + 1));
      p.hasValue = true;
    }
    parameters.push_back(std::move(p));
  }
  return parameters;
}

// The row of a name the page takes, or nullptr.
const OptionRow* pageOption(std::string_view name) {
  const OptionRow* row = findOption(name);
  return row != nullptr && row->onPage ? row : nullptr;
}

// The command line's words for the first parameter, in the order given,
// whose form it cannot take; then the values, as the command line takes them.
std::string takeParameters(const std::vector<Parameter>& parameters, QueryOptions& q) {
  std::vector<GivenOption> given;
  for (const Parameter& p : parameters) {
    const OptionRow* row = pageOption(p.name);
    if (row == nullptr) continue;
    given.push_back({row, p.hasValue ? std::optional<std::string_view>(p.value) : std::nullopt});
    if (std::string error = checkForm(given.back()); !error.empty()) return error;
  }
  return takeGiven(given, q.options);
}

}  // namespace

QueryOptions takeQuery(std::string_view query) {
  QueryOptions q;
  const std::vector<Parameter> parameters = splitQuery(query);
  for (const Parameter& p : parameters)
    if (pageOption(p.name) == nullptr) q.ignored.push_back(p.name);
  const std::string error = takeParameters(parameters, q);
  if (!error.empty()) q.faultLine = faultLine(error);
  return q;
}

}  // namespace pelmorin
