/*
 * Counts records per table from the service's output, turns a record into text and back, and
 * compares two sets of counts. Text and Read must stay in step: a line written in one form has to
 * pass the checks of the other. Read first asks LineSubject what a line is about, to catch
 * repeats, then handles it as a header, user, catalog or table line. Header values go into the
 * record at once, while catalog lines gather in a separate catalog that is attached only when at
 * least one was found.
 */
#include "operations/record/BackupRecord.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <stdexcept>

#include "platform/Files.h"

namespace zelvano::operations {

namespace {

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") + 1 - first);
}

// "gbak:   2 records restored": the number, when the line says that much.
std::optional<std::int64_t> RecordsIn(const std::string& text) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  const std::string rest = text.substr(digits);
  // Eighteen digits fit in a signed 64-bit integer whatever they are, so the conversion below
  // cannot overflow. The rest must match exactly, so a line with more text after the count is not
  // taken for one.
  if (digits == 0 || digits > 18 || (rest != " records written" && rest != " records restored"))
    return std::nullopt;
  return std::stoll(text.substr(0, digits));
}

bool IsNumber(const std::string& text) {
  return !text.empty() && text.size() <= 18 && text.find_first_not_of("0123456789") == std::string::npos;
}

// Writes the lines ReadCatalogLine parses, with a tab between fields. The charset line is written
// even when the name is empty, so a catalog without objects still reads back as a catalog and not
// as a missing one.
std::string CatalogText(const DatabaseCatalog& catalog) {
  std::string text = "# charset: " + catalog.characterSet + "\r\n";
  for (const auto& [name, value] : catalog.generators)
    text += "# gerador: " + name + "\t" + std::to_string(value) + "\r\n";
  for (const auto& [name, state] : catalog.indices)
    text += "# indice: " + name + "\t" + state.table + "\t" + (state.active ? "ativo" : "inativo") + "\r\n";
  for (const auto& [name, udf] : catalog.udfs)
    text += "# udf: " + name + "\t" + udf.module + "\t" + udf.entryPoint + "\r\n";
  for (const auto& name : catalog.procedures) text += "# procedure: " + name + "\r\n";
  for (const auto& name : catalog.triggers) text += "# trigger: " + name + "\r\n";
  for (const auto& name : catalog.views) text += "# view: " + name + "\r\n";
  return text;
}

// Keeps empty fields: "a\t\tb" gives "a", "" and "b". Even an empty text gives one field, so
// callers may take the first without a check.
std::vector<std::string> Fields(const std::string& value) {
  std::vector<std::string> fields;
  std::size_t from = 0;
  for (auto tab = value.find('\t'); tab != std::string::npos; tab = value.find('\t', from)) {
    fields.push_back(value.substr(from, tab - from));
    from = tab + 1;
  }
  fields.push_back(value.substr(from));
  return fields;
}

// One catalog line ("# gerador: G<TAB>5"); false when `key` is not a catalog key, raises through
// `invalid` when the value is not of the key's form.
bool ReadCatalogLine(DatabaseCatalog& catalog, const std::string& key, const std::string& value,
                     const std::function<void()>& invalid) {
  const auto fields = Fields(value);
  // `invalid` has to throw: the lines after a call to expect index the fields without checking
  // again. Only the first field, the name, must not be empty; a UDF's library or entry point may
  // be.
  const auto expect = [&](std::size_t count) {
    if (fields.size() != count || fields[0].empty()) invalid();
  };
  if (key == "charset") {
    catalog.characterSet = value;
  } else if (key == "gerador") {
    expect(2);
    // IsNumber takes digits only, so the sign is set aside for the check: "-5" is tested as "5"
    // and then converted whole.
    const bool negative = fields[1].rfind('-', 0) == 0;
    if (!IsNumber(negative ? fields[1].substr(1) : fields[1])) invalid();
    catalog.generators[fields[0]] = std::stoll(fields[1]);
  } else if (key == "indice") {
    expect(3);
    if (fields[2] != "ativo" && fields[2] != "inativo") invalid();
    catalog.indices[fields[0]] = {fields[1], fields[2] == "ativo"};
  } else if (key == "udf") {
    expect(3);
    catalog.udfs[fields[0]] = {fields[1], fields[2]};
  } else if (key == "procedure" || key == "trigger" || key == "view") {
    expect(1);
    auto& names = key == "procedure" ? catalog.procedures
                  : key == "trigger" ? catalog.triggers
                                     : catalog.views;
    names.push_back(value);
  } else {
    return false;
  }
  return true;
}

}  // namespace

void TableCountReader::Note(const std::string& line) {
  const std::string text = Trimmed(line.rfind("gbak:", 0) == 0 ? line.substr(5) : line);
  for (const char* start : {"writing data for table ", "restoring data for table "}) {
    if (text.rfind(start, 0) == 0) {
      // A damaged backup can bring the same table twice; its records add up.
      table_ = Trimmed(text.substr(std::string(start).size()));
      // Reading through the map also creates the table at 0, so a table with no count line after
      // it is still listed. A count replaces the one before it in the same pass and adds to
      // earlier passes: 2 records, then the table again with 3, gives 5.
      before_ = counts_[table_];
      return;
    }
  }
  if (const auto records = RecordsIn(text); records && !table_.empty()) counts_[table_] = before_ + *records;
}

std::string BackupRecord::Text() const {
  std::string text = "# servidor: " + serverVersion + "\r\n# data: " + date + "\r\n";
  if (size) text += "# tamanho: " + std::to_string(*size) + "\r\n";
  if (!sha256.empty()) text += "# sha256: " + sha256 + "\r\n";
  if (catalog) text += CatalogText(*catalog);
  // A list that is present but empty still gets its line, "# usuarios:" alone, so Read can tell
  // "no other users" from "not recorded". Two names give "# usuarios: A\tB".
  if (users) {
    text += "# usuarios:";
    for (std::size_t i = 0; i < users->size(); ++i) text += (i ? "\t" : " ") + (*users)[i];
    text += "\r\n";
  }
  for (const auto& [table, records] : counts) text += table + "\t" + std::to_string(records) + "\r\n";
  return text;
}

namespace {

// What a record's line stands for, to tell a line given twice: its key, with the name of the
// generator, index, function, procedure, trigger, view or table it is about. Empty for a key this
// program does not know, which may come more than once.
std::string LineSubject(const std::string& line) {
  // Expects a line that is not empty. "CLIENTES\t5" and "CLIENTES\t7" both give "tabela CLIENTES",
  // so the second counts as a repeat although the numbers differ. The prefix lets a table, an
  // index and a trigger share a name without clashing.
  if (line[0] != '#') return "tabela " + line.substr(0, line.rfind('\t'));
  const auto colon = line.find(':');
  const std::string key = line.substr(0, colon);
  for (const char* named : {"# gerador", "# indice", "# udf", "# procedure", "# trigger", "# view"}) {
    if (key == named && colon != std::string::npos && line.compare(colon, 2, ": ") == 0)
      return key + " " + Fields(line.substr(colon + 2)).front();
  }
  for (const char* single : {"# servidor", "# data", "# tamanho", "# sha256", "# charset", "# usuarios"}) {
    if (key == single) return key;
  }
  return {};
}

}  // namespace

std::optional<BackupRecord> BackupRecord::Read(const std::string& path) {
  if (!platform::IsFile(path)) return std::nullopt;
  std::ifstream in(platform::ToPath(path), std::ios::binary);
  BackupRecord record;
  DatabaseCatalog catalog;
  bool hasCatalog = false;
  const auto invalid = [&](const std::string& line) {
    return std::runtime_error("Linha inválida em " + path + ": " + line);
  };
  std::set<std::string> subjects;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (const std::string subject = LineSubject(line); !subject.empty() && !subjects.insert(subject).second) {
      // The backup file's proof given twice cannot prove it; anything else given twice is a guess.
      if (subject == "# tamanho" || subject == "# sha256") {
        const std::string key = subject.substr(2);
        // A third line with the same key must not list it again. The repeated line is skipped
        // without a check of its value, as neither value will be used.
        if (std::find(record.repeated.begin(), record.repeated.end(), key) == record.repeated.end())
          record.repeated.push_back(key);
        continue;
      }
      throw std::runtime_error("Linha repetida em " + path + ": " + line);
    }
    if (line[0] == '#') {
      const auto value = [&](const std::string& key) -> std::optional<std::string> {
        const std::string start = "# " + key + ": ";
        if (line.rfind(start, 0) != 0) return std::nullopt;
        return line.substr(start.size());
      };
      if (const auto version = value("servidor")) record.serverVersion = *version;
      if (const auto date = value("data")) record.date = *date;
      if (const auto size = value("tamanho")) {
        if (!IsNumber(*size)) throw invalid(line);
        record.size = std::stoull(*size);
      }
      if (const auto sha256 = value("sha256")) {
        // Capital letters are refused too, so a recorded hash has a single spelling.
        if (sha256->size() != 64 || sha256->find_first_not_of("0123456789abcdef") != std::string::npos)
          throw invalid(line);
        record.sha256 = *sha256;
      }
      if (line.rfind("# usuarios:", 0) == 0) {
        const std::string names = line.substr(std::string("# usuarios:").size());
        record.users.emplace();
        // Both "# usuarios:" and "# usuarios: " leave the list empty; otherwise Fields would
        // return one user with an empty name.
        if (!names.empty() && names != " ") *record.users = Fields(names.substr(names[0] == ' ' ? 1 : 0));
        continue;
      }
      const auto colon = line.find(": ");
      if (colon != std::string::npos) {
        // ReadCatalogLine stands before the || on purpose: the other way round, the lines after
        // the first catalog line would be skipped. It returns false for keys such as "servidor",
        // handled above, and for unknown ones.
        hasCatalog = ReadCatalogLine(catalog, line.substr(2, colon - 2), line.substr(colon + 2),
                                     [&] { throw invalid(line); }) ||
                     hasCatalog;
      }
      continue;
    }
    // The last tab separates the count. A line without a tab leaves the number empty, and a tab at
    // the start means no table name; both are refused.
    const auto tab = line.rfind('\t');
    const std::string number = tab == std::string::npos ? std::string() : line.substr(tab + 1);
    if (tab == 0 || !IsNumber(number)) throw invalid(line);
    record.counts[line.substr(0, tab)] = std::stoll(number);
  }
  // A read error ends the loop just as the end of the file does; without this test a record cut
  // short would pass for a whole one.
  if (in.bad()) throw std::runtime_error("Não foi possível ler " + path + ".");
  // The first of the repeated lines was stored before the second was seen, so its value is dropped
  // here. Two "# tamanho" lines leave no size and "tamanho" in `repeated`.
  for (const auto& key : record.repeated) {
    if (key == "tamanho") record.size.reset();
    if (key == "sha256") record.sha256.clear();
  }
  if (hasCatalog) record.catalog = std::move(catalog);
  return record;
}

// Looks both ways, since each side may hold tables the other lacks. With A 3 and B 0 in the backup
// and A 2 and C 0 restored, A and C get a line each. B gets none, because a table without records
// loses nothing by being absent from the counts.
std::vector<std::string> CountDifferences(const TableCounts& backedUp, const TableCounts& restored) {
  std::vector<std::string> differences;
  for (const auto& [table, records] : backedUp) {
    const auto found = restored.find(table);
    if (found == restored.end() && records != 0) {
      differences.push_back("Tabela " + table + ": " + std::to_string(records) +
                            " registros no backup, nenhum restaurado");
    } else if (found != restored.end() && found->second != records) {
      differences.push_back("Tabela " + table + ": " + std::to_string(records) + " registros no backup, " +
                            std::to_string(found->second) + " restaurados");
    }
  }
  for (const auto& [table, records] : restored) {
    if (backedUp.count(table) == 0) {
      differences.push_back("Tabela " + table + ": fora da contagem do backup, " + std::to_string(records) +
                            " registros restaurados");
    }
  }
  return differences;
}

}  // namespace zelvano::operations
