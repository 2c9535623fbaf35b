// Placeholder until the downloader lands; replaced by the download-and-run work.
#include "operations/DownloadOperations.h"

#include <stdexcept>

namespace zelvano {

DownloadOperations::DownloadOperations(Console& console, ProgramSettings programa, std::string pastaPrograma)
    : console_(console), programa_(std::move(programa)), pastaPrograma_(std::move(pastaPrograma)) {}

void DownloadOperations::Instalar(TMigracao&) { throw std::logic_error("not built yet"); }
void DownloadOperations::Verificar() { throw std::logic_error("not built yet"); }
void DownloadOperations::Atualizar() { throw std::logic_error("not built yet"); }

}  // namespace zelvano
