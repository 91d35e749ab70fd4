// The HTML report of a run: one self-contained page that a tester opens from
// disk. The run's facts and totals at the top, then the failed tests, each
// opening to its evidence (request, response, the golden file and the
// response side by side, links to the files it wrote), then every test in
// catalogue order with a filter box.
//
// Guarantees: the page needs nothing but itself (inline style and script,
// no request to the network or to another file when it opens) and reads
// whole with scripts off. Every text that comes from the catalogue or the
// signer is escaped (html_text.h), and the page's Content-Security-Policy
// lets no script run but its own, so a response cannot run code in the
// tester's browser. Built in one pass, in time linear in what it shows;
// a passed test costs one short table row.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "report/run_problem.h"
#include "requests/evidence.h"
#include "requests/verdict.h"

namespace report {

/// The facts of the run shown at the top.
struct HtmlRun {
  std::string started;        ///< local date and time, "2026-12-16 05:23:43"
  double seconds = 0;         ///< how long the tests took
  std::string signer;         ///< the signer's address
  std::string catalogue;      ///< the catalogue's path
  std::string mode;           ///< "default", "update" or "golden test"
  std::string filter;         ///< the -run expression; empty: every test
  std::string detailedLog;    ///< the detailed log's name, where the whole story is
  bool interrupted = false;   ///< the run was interrupted: some tests did not run
  bool endedOnError = false;  ///< a set-up failure ended the run: some tests may not have run
  bool beforeTests = false;   ///< ended early before its tests started (nothing is known of them)
  std::string notRunReason;   ///< why the tests that did not run did not (kNotRunReason when empty)
  std::vector<RunProblem> problems;  ///< the problems of the run beside its verdicts
  std::string pairingNotice;  ///< what the run could not prove of its answers' pairing ("": nothing)
  /// The link reference to a file the run wrote, as its path was given
  /// (see report_links.h); empty: no link.
  std::function<std::string(const std::string& path)> linkTo;
};

/// A catalogue entry that did not run.
struct NotRunTest {
  std::string id;
  std::string command;
};

/// Says why a test did not run: "not run: the run was interrupted".
extern const char* const kNotRunReason;
/// Says why a test did not run: "not run: the run ended on an error".
extern const char* const kNotRunAfterFatalReason;

/// Evidence the page shows at most, all failed tests together; past it, a
/// failed test shows its row and summary, and where to read the rest.
inline constexpr std::size_t kReportEvidenceSize = std::size_t{64} * 1024 * 1024;

/// What a failed test shows beside its verdict: evidence[i] is that of
/// verdicts[i]; null, or past the list's end, when none was kept.
using EvidenceList = std::vector<std::shared_ptr<const requests::Evidence>>;

/// The page. `verdicts` are the tests that ran, in catalogue order (passed
/// ones too), with their `evidence`; `notRun` the tests after them that did not.
std::string htmlReport(const HtmlRun& run, const std::vector<requests::Verdict>& verdicts,
                       const EvidenceList& evidence, const std::vector<NotRunTest>& notRun);

}  // namespace report
