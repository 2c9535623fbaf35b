/*
 * Finds what in a database Firebird 3.0 would not take as it is, and words it for the operator.
 * Two functions query the attached database, for reserved words in stored source and for declared
 * UDFs, and another filters a list of server users; all three return ready texts. A filled
 * BackupFindings is then turned either into lines, one per finding and uncut, or into a single
 * question with shortened sections.
 */
#include "operations/checks/BackupFindings.h"

#include <algorithm>

#include "firebird/ReadOnlyQuery.h"
#include "operations/checks/SourceWords.h"
#include "operations/record/DatabaseCatalog.h"

namespace zelvano::operations {

namespace {

// One query per kind of source: the object's name as the operator reads it, then its source.
struct SourceKind {
  // Begins the finding's text. The value "trigger" also switches on the filter in
  // ReservedWordsInSources, so the two must change together.
  const char* kind;
  // Must select the name first and the source second, since rows are read by position. The
  // ordering keeps the findings in the same order from one run to the next.
  const char* sql;
};

// A check constraint is kept as two triggers (before insert, before update) with the same source;
// the first is enough.
const SourceKind kSources[] = {
    {"procedure",
     "select rdb$procedure_name, rdb$procedure_source from rdb$procedures where "
     "coalesce(rdb$system_flag, 0) = 0 order by 1"},
    {"trigger",
     "select rdb$trigger_name, rdb$trigger_source from rdb$triggers where "
     "coalesce(rdb$system_flag, 0) = 0 order by 1"},
    {"view",
     "select rdb$relation_name, rdb$view_source from rdb$relations where rdb$view_blr is not null and "
     "coalesce(rdb$system_flag, 0) = 0 order by 1"},
    {"coluna calculada",
     "select trim(r.rdb$relation_name) || '.' || trim(r.rdb$field_name), f.rdb$computed_source from "
     "rdb$relation_fields r join rdb$fields f on f.rdb$field_name = r.rdb$field_source where "
     "f.rdb$computed_source is not null and coalesce(r.rdb$system_flag, 0) = 0 order by 1"},
    {"restrição CHECK",
     "select trim(c.rdb$relation_name) || '.' || trim(c.rdb$constraint_name), t.rdb$trigger_source from "
     "rdb$relation_constraints c join rdb$check_constraints k on k.rdb$constraint_name = "
     "c.rdb$constraint_name join rdb$triggers t on t.rdb$trigger_name = k.rdb$trigger_name where "
     "c.rdb$constraint_type = 'CHECK' and t.rdb$trigger_type = 1 order by 1"},
};

// Inside a trigger these are the context variables that 2.x already knew, not names.
bool IsTriggerContext(const std::string& word) {
  // Compared exactly, so the words must arrive in upper case.
  return word == "INSERTING" || word == "UPDATING" || word == "DELETING";
}

// Applies to each section by itself, not to the whole question, and keeps a database with many
// findings from making the text endless.
constexpr std::size_t kListed = 20;

// An empty list leaves out its heading too. With 23 items, 20 are listed and "... e mais 3"
// follows; with exactly 20 there is no closing line.
void AddSection(std::string& text, const std::string& heading, const std::vector<std::string>& items) {
  if (items.empty()) return;
  text += "\n\n" + heading;
  for (std::size_t i = 0; i < items.size() && i < kListed; ++i) text += "\n- " + items[i];
  if (items.size() > kListed) text += "\n... e mais " + std::to_string(items.size() - kListed);
}

}  // namespace

// Gives one entry per object, however many reserved words its source uses; an object with none
// gives no entry.
std::vector<std::string> ReservedWordsInSources(firebird::DatabaseAttachment& attachment) {
  std::vector<std::string> found;
  for (const auto& kind : kSources) {
    const bool trigger = std::string(kind.kind) == "trigger";
    for (const auto& row : firebird::ReadOnlyQuery(attachment, kind.sql)) {
      auto words = ReservedWordsInSource(firebird::CellText(row[1]));
      // Must run before the test for an empty list: a trigger whose only hits are context
      // variables then drops out entirely. The other kinds keep these words as findings.
      if (trigger) words.erase(std::remove_if(words.begin(), words.end(), IsTriggerContext), words.end());
      if (words.empty()) continue;
      std::string text = std::string(kind.kind) + " " + firebird::CellText(row[0]) + ":";
      // The first word follows a blank and the others a comma, so words A and B in procedure P
      // give "procedure P: A, B".
      for (std::size_t i = 0; i < words.size(); ++i) text += (i ? ", " : " ") + words[i];
      found.push_back(text);
    }
  }
  return found;
}

// One entry per declared function, so a library that serves several functions is named several
// times.
std::vector<std::string> UdfLibraries(firebird::DatabaseAttachment& attachment) {
  std::vector<std::string> found;
  for (const auto& [name, udf] : ReadUdfDeclarations(attachment))
    found.push_back(name + " (biblioteca " + udf.module + ")");
  return found;
}

std::vector<std::string> OtherUsers(const std::vector<std::string>& users) {
  std::vector<std::string> others;
  for (const auto& user : users) {
    // An exact comparison; the other names keep their order, and a repeated one stays repeated.
    if (user != "SYSDBA") others.push_back(user);
  }
  return others;
}

// The groups come in the same order as the sections of FindingsQuestion. Nothing is cut here, so a
// finding hidden behind "... e mais" in the question still has its line.
std::vector<std::string> FindingLines(const BackupFindings& findings) {
  std::vector<std::string> lines;
  for (const auto& name : findings.names) lines.push_back("Nome reservado no Firebird 3.0: " + name);
  for (const auto& source : findings.sources)
    lines.push_back("Palavras reservadas no Firebird 3.0 sem aspas: " + source);
  for (const auto& udf : findings.udfs)
    lines.push_back("UDF: " + udf +
                    "; o Firebird 3.0 precisa da biblioteca na sua pasta UDF e de UdfAccess que a permita");
  for (const auto& user : findings.users)
    lines.push_back("Usuário do servidor: " + user + "; o Firebird 3.0 não o traz para o novo servidor");
  for (const auto& column : findings.noneText)
    lines.push_back("Texto com bytes acima de 127 em coluna sem conjunto de caracteres (NONE): " + column);
  for (const auto& column : findings.nulls)
    lines.push_back("Dado que o RESTORE no Firebird 3.0 recusa: " + column);
  return lines;
}

// Does not check that there is anything to ask: with every list empty the text would be just the
// opening line and the question, so the caller must have at least one finding.
std::string FindingsQuestion(const BackupFindings& findings) {
  std::string text = "O banco de dados tem o que o Firebird 3.0 não aceita como está:";
  AddSection(
      text,
      "Nomes que são palavras reservadas no Firebird 3.0: os comandos SQL que os usam sem aspas deixam "
      "de funcionar depois da migração.",
      findings.names);
  AddSection(text,
             "Código que usa sem aspas palavras reservadas no Firebird 3.0: o Firebird 3.0 não o compila de "
             "novo; corrija-o antes do BACKUP.",
             findings.sources);
  AddSection(
      text,
      "UDFs: o novo servidor precisa de cada biblioteca na sua pasta UDF e de UdfAccess (firebird.conf) "
      "que a permita.",
      findings.udfs);
  AddSection(text,
             "Usuários do servidor: o Firebird 3.0 não os traz; crie-os no novo servidor depois do RESTORE.",
             findings.users);
  AddSection(text,
             "Colunas de texto sem conjunto de caracteres (NONE) com acentos ou outros bytes acima de 127: o "
             "servidor não sabe que letras são, e um programa que se conecta ao Firebird 3.0 com um conjunto "
             "de caracteres pode lê-las trocadas; defina o conjunto de caracteres delas antes da migração.",
             findings.noneText);
  // Stands last, right above the question, because it is the section that tells the operator to
  // answer "Não": going on would delete the database and leave a backup whose restore stops.
  AddSection(
      text,
      "Colunas NOT NULL que guardam NULL: o restore do Firebird 3.0 para na primeira delas, e o BACKUP "
      "já terá apagado o banco de dados. Responda \"Não\" e corrija-as neste servidor com o UPDATE de "
      "cada uma (troque o valor se este não servir); depois faça o BACKUP de novo.",
      findings.nulls);
  return text + "\n\nDeseja continuar o BACKUP assim mesmo?";
}

}  // namespace zelvano::operations
