#include "present/web/query_options.h"

#include "options/messages.h"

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

struct ValueOption {
  std::string_view name;
  std::string_view form;  // as the command line's messages show it
  std::string (*take)(std::string_view, ChartOptions&);
};
// In the order the command line checks them, whatever the order given.
constexpr ValueOption valueOptions[] = {
    {"at", "--at=\"MM-DD-YYYY HH:MM:SS.hh\"", takeAt},
    {"frames", "--frames=N", takeFrames},
    {"fps", "--fps=N|max", takeFramesPerSecond},
};

struct FlagOption {
  std::string_view name;
  bool ChartOptions::*field;
};
constexpr FlagOption flagOptions[] = {{"frozen", &ChartOptions::frozen},
                                      {"mute", &ChartOptions::mute}};

const ValueOption* valueOption(std::string_view name) {
  for (const ValueOption& option : valueOptions)
    if (option.name == name) return &option;
  return nullptr;
}

const FlagOption* flagOption(std::string_view name) {
  for (const FlagOption& flag : flagOptions)
    if (flag.name == name) return &flag;
  return nullptr;
}

std::string inQuotes(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted.append(1, '\'').append(text).append(1, '\'');
  return quoted;
}

// The command line's words for a form it cannot take, for the first such
// parameter in the order given: a flag with a value, a value option with an
// empty one or none.
std::string checkForms(const std::vector<Parameter>& parameters) {
  for (const Parameter& p : parameters) {
    const std::string option = "--" + p.name;
    if (flagOption(p.name) != nullptr && p.hasValue)
      return option + ": takes no value, got " + inQuotes(option + "=" + p.value);
    if (const ValueOption* value = valueOption(p.name)) {
      if (p.hasValue && p.value.empty())
        return option + ": the value after '=' is missing, as " + std::string(value->form);
      if (!p.hasValue) return option + ": missing its value, as " + std::string(value->form);
    }
  }
  return {};
}

// In the command line's order: the forms first, then each value option's
// value (the last given), then what one option needs of another.
std::string takeParameters(const std::vector<Parameter>& parameters, QueryOptions& q) {
  std::string error = checkForms(parameters);
  if (!error.empty()) return error;
  for (const Parameter& p : parameters)
    if (const FlagOption* flag = flagOption(p.name)) q.options.*flag->field = true;
  for (const ValueOption& option : valueOptions) {
    const Parameter* last = nullptr;
    for (const Parameter& p : parameters)
      if (p.name == option.name) last = &p;
    if (last == nullptr) continue;
    error = option.take(last->value, q.options);
    if (!error.empty()) return error;
  }
  return checkTogether(q.options);
}

}  // namespace

QueryOptions takeQuery(std::string_view query) {
  QueryOptions q;
  const std::vector<Parameter> parameters = splitQuery(query);
  for (const Parameter& p : parameters)
    if (valueOption(p.name) == nullptr && flagOption(p.name) == nullptr)
      q.ignored.push_back(p.name);
  const std::string error = takeParameters(parameters, q);
  if (!error.empty()) q.faultLine = faultLine(error);
  return q;
}

}  // namespace pelmorin
