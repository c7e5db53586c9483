#pragma once

#include <chrono>
#include <cstdint>

#include "model/product/product_result.h"

// How a model family runs its commands. Product holds the one command runner; each field below
// keeps one behaviour that a family's instruments or pages rely on, so the differences between
// the families are stated here and nowhere else. The defaults are the product core's own.
//
// The runner (all in Product, model/product/product_commands.cpp):
// - ExecuteCommand(uid, index): the uid's send action from the handler map (which sends and
//   reads through Transact), then FinishCommand; gives 0, 5 when the map lacks the uid, 0, 2 or
//   5 for "not supported" as `notSupported` says, 3 for any other failure.
// - ExecuteCommandById(uid): finds the row, opens the link where `byIdOpensLink`, runs it with
//   `byIdRetries` more tries and `byIdPause` after each.
// - ExecuteCommandList(list): opens the link as `listLink` says, then runs each step (by id where
//   `listRunsById`), PrepareListStep first; `listStop` says what a failure does.
// - ExecuteCommandSteps(steps): the write lists; every step runs, `stepRetryPause` gives a failed
//   one a second try, NoteWrittenStep hears of each success where `stepsRecordWritten`.
// - DispatchResponse(uid, payload, length, index): a checked reply to the uid's response action.
// A family sets its rules in its constructor through Product::Rules(), one comment a field, and
// overrides only the named hooks (PrepareListStep, FinishCommand, NoteMissingCommand,
// NoteListDone, NoteWrittenStep, IsOptionalCommand) for what only it does. How one request and
// its reply travel is Transact's business, which a family may override on its own.
struct CommandRules {
  // What a reply coded "not supported" gives a single command.
  enum class NotSupported : std::uint8_t {
    kRowDecides,            // 2 where the row makes it an error, else the command counts as done
    kRowDecidesElseMissing,  // 2 where the row makes it an error, else 5, which stops a list
    kOptionalElseError,      // 5 unless the row makes it an error of a non-optional command: 2
    kMissing,                // always 5: a command the instrument lacks, whatever the row says
  };
  // What a failing step does to a command list.
  enum class ListStop : std::uint8_t {
    kFirstFailure,             // the first failure ends the list with its own result
    kFirstFailureAsListError,  // ... with 7, but a failed send or reply stays 3
    kFirstFailureLogged,       // ... logged with its place in the list, with 7
    kRunAllKeepLast,           // every step runs; the list gives the last failure
    kSkipMissing,              // a 5 is remembered and skipped; other failures as kFirstFailure
  };
  // What a list does about the link before its first step.
  enum class ListLink : std::uint8_t { kNone, kOpenQuietly, kOpenPort };

  bool uidInHex = true;  // the "not in the table" lines name the uid in hex, else in decimal
  const char* listTableName = "CommandDataSet[]";  // in the list's "can't be found" line
  std::uint8_t listMissingRowResult = kProductRespWrong;  // a list uid the command table lacks
  std::uint8_t emptyMapResult = kProductOk;  // not 0: what any command gives on an empty map
  NotSupported notSupported = NotSupported::kRowDecides;
  bool alarmEventsFollowUp = false;  // the alarm-event command asks on until no more come
  ListStop listStop = ListStop::kFirstFailureAsListError;
  ListLink listLink = ListLink::kOpenQuietly;
  bool listWaitsForRestart = true;  // the wait-for-update step waits out the restart, reopens
  bool listRunsById = false;        // a list step gets the single command's retries
  bool byIdOpensLink = true;        // a single command opens the link first
  int byIdRetries = 0;              // a failed single command is sent this many times more
  std::chrono::milliseconds byIdPause{0};       // waited after every try of a single command
  std::chrono::milliseconds stepRetryPause{0};  // not 0: a failed write step is tried once more
  bool stepsRecordWritten = false;  // a write list remembers each step that succeeded
};
