// Waiting on a state instead of on time: the one polling loop of the suites and benchmarks.

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/**
 * Reads `probe` every `every` ms until its value satisfies `predicate`, and answers that value; throws
 * after `timeout` ms with the last value read (shown by `show`). With `retry`, a probe that throws has
 * not succeeded yet (a program still starting); otherwise its error ends the wait.
 */
export async function eventually(
  probe,
  predicate,
  what,
  { timeout = 10000, every = 50, show = JSON.stringify, retry = false } = {},
) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      last = await probe();
      if (predicate(last)) return last;
    } catch (error) {
      if (!retry) throw error;
      last = error;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}: ${last instanceof Error ? last.message : show(last)}`);
    await sleep(every);
  }
}
