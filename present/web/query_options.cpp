#include "present/web/query_options.h"

#include <optional>

#include "app/messages.h"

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

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return out;
}

// The values the command line takes for an on/off option given a value:
// true, yes, on, enable and a positive number for on; false, no, off,
// disable, 0 and below for off; t, y, + and f, n, - for short.
std::optional<bool> flagValue(std::string_view value) {
  const std::string v = lowered(value);
  if (v == "true" || v == "yes" || v == "on" || v == "enable" || v == "t" || v == "y" || v == "+")
    return true;
  if (v == "false" || v == "no" || v == "off" || v == "disable" || v == "f" || v == "n" || v == "-")
    return false;
  std::size_t digits = v.size() > 0 && (v[0] == '-' || v[0] == '+') ? 1 : 0;
  if (digits == v.size() || v.size() - digits > 18) return std::nullopt;
  long long number = 0;
  for (std::size_t i = digits; i < v.size(); ++i) {
    if (v[i] < '0' || v[i] > '9') return std::nullopt;
    number = number * 10 + (v[i] - '0');
  }
  return v[0] == '-' ? false : number > 0;
}

struct ValueOption {
  std::string_view name;
  std::string (*take)(std::string_view, ChartOptions&);
};
// In the order the command line checks them, whatever the order given.
constexpr ValueOption valueOptions[] = {
    {"at", takeAt}, {"frames", takeFrames}, {"fps", takeFramesPerSecond}};

struct FlagOption {
  std::string_view name;
  bool ChartOptions::*field;
};
constexpr FlagOption flagOptions[] = {{"frozen", &ChartOptions::frozen},
                                      {"mute", &ChartOptions::mute}};

// The command line's own words for a value missing or not understood.
std::string missingValue(std::string_view name, bool hasEquals) {
  if (hasEquals) return "--" + std::string(name) + ": the value after '=' is missing";
  return "an option is missing its value or was given twice; see pelmorin-chart --help";
}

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

// In the command line's order: an empty value anywhere first, then what
// cannot be read as given (positionally), then each value option's check,
// then what one option needs of another.
std::string takeParameters(const std::vector<Parameter>& parameters, QueryOptions& q) {
  for (const Parameter& p : parameters) {
    const bool known = valueOption(p.name) != nullptr || flagOption(p.name) != nullptr;
    if (known && p.hasValue && p.value.empty()) return missingValue(p.name, true);
  }
  for (const Parameter& p : parameters) {
    if (valueOption(p.name) != nullptr && !p.hasValue) return missingValue(p.name, false);
    if (const FlagOption* flag = flagOption(p.name)) {
      const std::optional<bool> on = p.hasValue ? flagValue(p.value) : true;
      if (!on)
        return "Could not convert: --" + p.name + " = " + p.value + "; see pelmorin-chart --help";
      q.options.*flag->field = *on;
    }
  }
  for (const ValueOption& option : valueOptions) {
    const Parameter* last = nullptr;
    for (const Parameter& p : parameters)
      if (p.name == option.name) last = &p;
    if (last == nullptr) continue;
    std::string error = option.take(last->value, q.options);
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
