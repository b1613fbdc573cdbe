#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "savedata/read_text_store.h"

// Any bytes as "Already.dat": what loads must write back to a file that loads to the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarn::ReadTextStore store;
  tarn::ReadTextStoreLoad(store, std::span(data, size));
  const std::vector<uint8_t> written = tarn::ReadTextStoreSerialize(store);
  tarn::ReadTextStore reread;
  if (tarn::ReadTextStoreLoad(reread, written) != tarn::AlreadyDataParse::Loaded) abort();
  if (tarn::ReadTextStoreSerialize(reread) != written) abort();
  return 0;
}
