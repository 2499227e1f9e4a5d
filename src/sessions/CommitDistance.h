#pragma once

// How far an imlet's work tree is from the commit a session ended at.
enum class CommitDistance { commitsSince, upToDate, otherBranch, missing };
