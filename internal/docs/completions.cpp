#include "internal/docs/completions.hpp"

#include <vector>

namespace sorrel::internal::docs {
namespace {

std::string Header(const ProgramDoc& doc) {
  return " completion for " + std::string(doc.name) +
         "(1), generated from its option table; do not edit.\n";
}

// The program's name as a shell function name: "sorrel_check".
std::string Ident(std::string_view name) {
  std::string id(name);
  for (char& c : id) c = c == '-' ? '_' : c;
  return id;
}

// Puts `value` in place of each `key` of `text`.
std::string Fill(std::string text, std::string_view key, std::string_view value) {
  for (size_t at = text.find(key); at != std::string::npos;
       at = text.find(key, at + value.size())) {
    text.replace(at, key.size(), value);
  }
  return text;
}

bool Offers(const ProgramDoc& doc, Completes kind) {
  if (doc.operand.completes == kind) return true;
  for (const OptionDoc& o : doc.options) {
    if (o.visible() && !o.argument.empty() && o.completes == kind) return true;
  }
  return false;
}

// The visible options only: hidden and deprecated ones keep working for those
// who know them, but nobody should be led to them.
std::vector<const OptionDoc*> Visible(const std::vector<OptionDoc>& options) {
  std::vector<const OptionDoc*> visible;
  for (const OptionDoc& o : options) {
    if (o.visible()) visible.push_back(&o);
  }
  return visible;
}

// A text inside single quotes, for bash, zsh and fish alike: closes the quote
// around an escaped one where the shell has no escape inside quotes.
std::string SingleQuoted(std::string_view text, bool backslash_escapes) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += backslash_escapes ? "\\'" : "'\\''";
    } else if (c == '\\' && backslash_escapes) {
      out += "\\\\";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// The bash case pattern of an option's forms: "-o|--output".
std::string BashForms(const OptionDoc& o) {
  std::string forms;
  if (!o.shorthand.empty()) forms = "-" + std::string(o.shorthand) + "|";
  return forms + "--" + std::string(o.name);
}

// What _sorrel_values is asked for an option's value; "" for free text.
std::string BashKind(const OptionDoc& o) {
  switch (o.completes) {
    case Completes::Choice:
      return "'words:" + std::string(o.choices) + "'";
    case Completes::File:
      return "file";
    case Completes::Directory:
      return "dir";
    case Completes::Document:
      return "document";
    case Completes::Nothing:
      break;
  }
  return "";
}

// One `case` arm per option that takes a value: `<pattern>) <action>;;`, with
// the pattern made by `pattern` from the option and the value's kind put in
// `action` for "%".
std::string BashValueArms(const std::vector<const OptionDoc*>& options,
                          std::string (*pattern)(const OptionDoc&), std::string_view action,
                          std::string_view indent) {
  std::string arms;
  for (const OptionDoc* o : options) {
    if (o->argument.empty()) continue;
    std::string kind = BashKind(*o);
    std::string body = kind.empty() ? "return 0" : std::string(action);
    size_t at = body.find('%');
    if (at != std::string::npos) body.replace(at, 1, kind);
    arms += std::string(indent) + pattern(*o) + ") " + body + " ;;\n";
  }
  return arms;
}

std::string LongWithValue(const OptionDoc& o) { return "--" + std::string(o.name) + "=*"; }

// zsh's _arguments reads "[", "]" and ":" in a description as syntax.
std::string ZshDescription(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '[' || c == ']' || c == ':' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string ZshAction(Completes c, std::string_view choices = {}) {
  switch (c) {
    case Completes::Choice:
      return "(" + std::string(choices) + ")";
    case Completes::File:
      return "_files";
    case Completes::Directory:
      return "_files -/";
    case Completes::Document:
      return "_files -g \"*.(yaml|yml)(-.)\"";
    case Completes::Nothing:
      break;
  }
  return " ";
}

}  // namespace

std::string BashCompletion(const ProgramDoc& doc) {
  std::vector<const OptionDoc*> visible = Visible(doc.options);
  std::string words = " ";
  for (const OptionDoc* o : visible) {
    if (!o->shorthand.empty()) words += "-" + std::string(o->shorthand) + " ";
    words += "--" + std::string(o->name) + " ";
  }
  std::string fn = "_" + Ident(doc.name);
  std::string operand = BashKind({.completes = doc.operand.completes});
  bool choices = Offers(doc, Completes::Choice);

  std::string s = "# bash";
  s += Header(doc);
  s += R"(# It needs only bash's own compgen and compopt, but nothing loads it without
# the bash-completion package; lacking that, source it from ~/.bashrc.

# Sets COMPREPLY to the names of kind $1 (file, dir or document: YAML files
# and the directories that may hold them) that start with $2, each behind $3.
)";
  if (choices) s += "# The kind \"words:LIST\" offers the words of LIST instead.\n";
  s += Fill(R"(@F@_values() {
    local IFS=$'\n' kind=$1 word=$2 prefix=${3-}
    local -a names=()
    case $kind in
        file) names=($(compgen -f -- "$word")) ;;
        dir) names=($(compgen -d -- "$word")) ;;
        document)
            names=($(compgen -d -- "$word")
                   $(compgen -f -X '!*.yaml' -- "$word")
                   $(compgen -f -X '!*.yml' -- "$word")) ;;
)",
            "@F@", fn);
  if (choices) {
    s += R"(        words:*)
            IFS=$' \n'
            COMPREPLY=($(compgen -P "$prefix" -W "${kind#words:}" -- "$word"))
            return 0 ;;
)";
  }
  s += Fill(Fill(R"(    esac
    # Quotes special characters and marks directories; outside a completion
    # (a test calling the function) compopt refuses, which changes nothing.
    compopt -o filenames 2>/dev/null
    COMPREPLY=("${names[@]/#/$prefix}")
}

@F@() {
    local -a words=("${COMP_WORDS[@]}")
    local cword=${COMP_CWORD--1}
    # "compgen -F @F@ -- WORD" gives no words (COMP_CWORD is -1), only
    # the arguments.
    if (( cword < 0 )); then
        words=("$1" "${2-}")
        cword=1
    fi
    local cur=${words[cword]-} prev= option= i
    (( cword > 0 )) && prev=${words[cword-1]}
    COMPREPLY=()

    # After "--" every word is @WHAT@.
    for (( i = 1; i < cword; i++ )); do
        if [[ ${words[i]} == -- ]]; then
            @F@_values @OPERAND@ "$cur"
            return 0
        fi
    done

    # With "=" in COMP_WORDBREAKS, as bash has it by default, --output=FILE
    # arrives as the words "--output", "=" and "FILE" (-o=FILE likewise).
    if [[ $cur == = ]]; then
        option=$prev
        cur=
    elif [[ $prev == = ]] && (( cword > 1 )); then
        option=${words[cword-2]}
    fi
    if [[ -n $option ]]; then
        case $option in
)",
                 "@F@", fn),
            "@OPERAND@", operand);
  s = Fill(s, "@WHAT@", doc.operand.repeats ? "an operand" : "the input file");
  s += BashValueArms(visible, BashForms, fn + "_values % \"$cur\"", "            ");
  s += R"(        esac
        return 0
    fi

    # Without "=" among the word breaks it is one word.
    case $cur in
)";
  s += BashValueArms(visible, LongWithValue,
                     fn + "_values % \"${cur#*=}\" \"${cur%%=*}=\"; return 0", "        ");
  s += R"(    esac

    case $prev in
)";
  s += BashValueArms(visible, BashForms, fn + "_values % \"$cur\"; return 0", "        ");
  s += R"(    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W ')" +
       words + R"(' -- "$cur"))
        return 0
    fi
)";
  s += "    " + fn + "_values " + operand + " \"$cur\"\n}\n\ncomplete -F " + fn + " " +
       std::string(doc.name) + "\n";
  return s;
}

std::string ZshCompletion(const ProgramDoc& doc) {
  std::string s = "#compdef " + std::string(doc.name) + "\n# zsh";
  s += Header(doc);
  s += "\n# -s: short options combine (-sp); -S: \"--\" ends the options.\n";
  s += "_arguments -s -S \\\n";
  for (const OptionDoc* o : Visible(doc.options)) {
    std::string description = "[" + ZshDescription(o->usage) + "]";
    std::string value;
    if (!o->argument.empty()) {
      value = ":" + ZshDescription(o->argument) + ":" + ZshAction(o->completes, o->choices);
    }
    std::string spec;
    std::string long_form = "--" + std::string(o->name) + (o->argument.empty() ? "" : "=");
    if (o->shorthand.empty()) {
      spec = SingleQuoted(long_form + description + value, false);
    } else {
      std::string short_form = "-" + std::string(o->shorthand) + (o->argument.empty() ? "" : "+");
      // The two forms exclude each other; the braces make one spec of each.
      spec = "'(-" + std::string(o->shorthand) + " --" + std::string(o->name) + ")'{" + short_form +
             "," + long_form + "}" + SingleQuoted(description + value, false);
    }
    s += "  " + spec + " \\\n";
  }
  std::string position = doc.operand.repeats ? "*" : "1";
  s += "  " +
       SingleQuoted(
           position + ":" + std::string(doc.operand.name) + ":" + ZshAction(doc.operand.completes),
           false) +
       "\n";
  return s;
}

std::string FishCompletion(const ProgramDoc& doc) {
  std::string name(doc.name);
  std::string documents = "__" + Ident(doc.name) + "_documents";
  std::string s = "# fish";
  s += Header(doc);
  if (Offers(doc, Completes::Document)) {
    s += Fill(R"(
# The input file: YAML files, and the directories that may hold them. The
# word typed so far stays literal; only the stars are patterns.
function @D@
    set -l word (commandline -ct | string unescape)
    for name in $word*.yaml $word*.yml $word*/
        printf '%s\n' $name
    end
end
)",
              "@D@", documents);
  }
  if (doc.operand.completes == Completes::Document) {
    s += "\n# No file names unless an option's value or the input file asks for them.\n";
    s += "complete -c " + name + " -f\n";
    s += "complete -c " + name + " -a '(" + documents + ")'\n";
  } else {
    s += "\n# Operands are files and directories, which fish offers by default.\n";
  }
  for (const OptionDoc* o : Visible(doc.options)) {
    std::string line = "complete -c " + name;
    if (!o->shorthand.empty()) line += " -s " + std::string(o->shorthand);
    line += " -l " + std::string(o->name);
    switch (o->argument.empty() ? Completes::Nothing : o->completes) {
      case Completes::File:
        line += " -r -F";
        break;
      case Completes::Directory:
        line += " -x -a '(__fish_complete_directories)'";
        break;
      case Completes::Document:
        line += " -x -a '(" + documents + ")'";
        break;
      case Completes::Choice:
        line += " -x -a " + SingleQuoted(o->choices, true);
        break;
      case Completes::Nothing:
        if (!o->argument.empty()) line += " -x";
        break;
    }
    line += " -d " + SingleQuoted(o->usage, true);
    s += line + "\n";
  }
  return s;
}

}  // namespace sorrel::internal::docs
