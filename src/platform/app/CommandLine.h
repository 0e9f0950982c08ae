// A small command-line parser: "--name" flags and "--name VALUE" options, declared with help texts, so
// that --help lists everything and unknown arguments are reported.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

class CommandLine {
public:
    // What was wrong with the arguments, for a caller that words its own message.
    struct Problem {
        enum class Kind { None, UnexpectedArgument, UnknownOption, TakesNoValue, NeedsValue };
        Kind kind = Kind::None;
        std::string argument;  // the argument as given, or the option's name without "--"
        std::string valueName; // for NeedsValue
    };

    void flag(const std::string& name, const std::string& help);
    void option(const std::string& name, const std::string& valueName, const std::string& help);

    // False with `problem` set for an unknown argument or a missing value.
    bool parse(int argc, const char* const* argv, Problem& problem);
    bool parse(const std::vector<std::string>& args, Problem& problem);
    // The same with the problem worded in English.
    bool parse(int argc, const char* const* argv, std::string& error);
    bool parse(const std::vector<std::string>& args, std::string& error);

    bool has(const std::string& name) const;
    std::optional<std::string> value(const std::string& name) const;
    std::string value(const std::string& name, const std::string& fallback) const;
    // Null when absent or not a whole number.
    std::optional<int> intValue(const std::string& name) const;
    std::string help(const std::string& usage) const;

private:
    struct Declaration {
        std::string name;
        std::string valueName; // empty for flags
        std::string help;
    };
    std::vector<Declaration> declarations_;
    std::map<std::string, std::string> values_;
};
