#pragma once

// The command table: every command name with its handler and its interrupt flag, in one static
// table of kCommandCount rows and an end row with an empty name. The rows live with the
// handlers in src/commands/command_table.cpp, which defines what is declared here.
//
// Handler convention: called on the GameThread with the context and the instruction's
// arguments. Before the call the current frame's next pc already points after the instruction;
// a handler that jumps writes it, one that calls pushes a ScriptFrame, one that ends the game
// or asks for a load or restart sets the SystemEnvironment's request flags. It returns none or
// a new ScriptValue ({Integer, number} or {Text, copy}) that the executor stores into the
// pending assignment target and frees.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "script/script_argument.h"
#include "script/script_value.h"

namespace tarn {

struct ScriptContext;

using CommandHandler = std::unique_ptr<ScriptValue> (*)(ScriptContext& context,
                                                        ScriptArguments arguments);

// Whether a command also runs inside an interrupt block executed during a choice.
enum class CommandFlag : uint32_t { SkippedInInterrupt = 0, RunsInInterrupt = 1 };

struct CommandEntry {
  const char* name;
  CommandHandler handler;
  CommandFlag flag;
};

inline constexpr int32_t kCommandCount = 308;

// kCommandCount rows and the end row (empty name, no handler) at index kCommandCount.
std::span<const CommandEntry> CommandTable();
// The first row whose name equals the name byte for byte, or kCommandCount (the end row).
int32_t CommandTableFind(std::string_view name);
// Whether the word is a command name.
bool CommandNameCheck(std::string_view name);

// The handler the executor calls for a row: the row's own, or a test's stand-in.
CommandHandler CommandHandlerGet(int32_t row);

// Test seam: while it lives, the named command runs `handler` in place of its own.
class CommandHandlerOverride {
 public:
  CommandHandlerOverride(std::string_view name, CommandHandler handler);
  ~CommandHandlerOverride();
  CommandHandlerOverride(const CommandHandlerOverride&) = delete;
  CommandHandlerOverride& operator=(const CommandHandlerOverride&) = delete;

 private:
  int32_t row_;
  CommandHandler previous_;
};

}  // namespace tarn
