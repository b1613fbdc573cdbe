#pragma once

// The read-text store: named byte blocks that remember what the reader has seen.

#include <cstdint>
#include <string_view>

namespace tarn {

class ReadTextStore {};

ReadTextStore& ReadTextStoreGet();

// The block of that name and size, created zeroed when there is none; the store keeps it.
uint8_t* ReadTextStoreBlockGet(ReadTextStore& store, std::string_view name, uint32_t size);

}  // namespace tarn
