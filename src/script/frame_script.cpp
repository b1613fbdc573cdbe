#include "script/frame_script.h"

#include <cstring>
#include <utility>

namespace tarn {

const CompiledScript FrameScript::kNone;

FrameScript::FrameScript(CompiledScript script)
    : tokens_(std::move(script.tokens)), pool_(std::move(script.pool)) {
  // What stays behind is the code and the cell count, shared by any copy of this frame script.
  shared_ = std::make_shared<const CompiledScript>(std::move(script));
}

FrameScript::FrameScript(std::shared_ptr<const CompiledScript> shared)
    : shared_(std::move(shared)) {}

ScriptToken* FrameScript::TokenWrite(uint32_t index) {
  if (index >= Tokens().size()) return nullptr;
  if (!tokens_) tokens_ = shared_->tokens;
  return &(*tokens_)[index];
}

bool FrameScript::PoolIntegerInside(uint32_t offset) const {
  return uint64_t{offset} + 4 <= Pool().size();
}

bool FrameScript::PoolIntegerGet(uint32_t offset, int32_t& number) const {
  if (!PoolIntegerInside(offset)) return false;
  std::memcpy(&number, Pool().data() + offset, sizeof number);
  return true;
}

void FrameScript::PoolIntegerSet(uint32_t offset, int32_t number) {
  if (!PoolIntegerInside(offset)) return;
  if (!pool_) pool_ = shared_->pool;
  std::memcpy(pool_->data() + offset, &number, sizeof number);
}

}  // namespace tarn
