// Programs the suites and benchmarks start: every one ends with the process that started it.
import { spawn } from 'node:child_process';
import { once } from 'node:events';

const children = [];

/** Kills `child` when this process ends, whatever way it ends; answers `child`. */
export function adopt(child) {
  children.push(child);
  return child;
}
process.on('exit', () => children.forEach((c) => c.exitCode === null && c.signalCode === null && c.kill('SIGKILL')));
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => process.exit(1));

/** Runs a program to its end in `env.HOME`: status, signal, output and wall time; killed after `timeout` ms. */
export async function runToEnd(program, args, env, timeout = 20000) {
  const started = process.hrtime.bigint();
  const child = adopt(spawn(program, args, { env, cwd: env.HOME, stdio: ['ignore', 'pipe', 'pipe'] }));
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (d) => (stdout += d));
  child.stderr.on('data', (d) => (stderr += d));
  const timer = setTimeout(() => child.kill('SIGKILL'), timeout);
  const [status, signal] = await once(child, 'exit');
  clearTimeout(timer);
  return { status, signal, stdout, stderr, ms: Number(process.hrtime.bigint() - started) / 1e6 };
}

/** Starts a program in `env.HOME`; its standard error collects in `stderrText`, `exited` resolves at its end. */
export function startProgram(program, args, env) {
  const child = adopt(spawn(program, args, { env, cwd: env.HOME, stdio: ['ignore', 'pipe', 'pipe'] }));
  child.stderrText = '';
  child.stdout.on('data', () => {});
  child.stderr.on('data', (d) => (child.stderrText += d));
  child.exited = once(child, 'exit');
  return child;
}

/** Asks a program started by `startProgram` to end, and waits for it. */
export async function stop(child) {
  if (child.exitCode === null && child.signalCode === null) {
    child.kill('SIGTERM');
    await child.exited;
  }
}
