// The page's clock for its timing rules (the repeat window of commands): real time, which the tests'
// surface moves on instead of waiting for it to pass.
export class PageClock {
  private skew = 0;

  readonly now = (): number => (typeof performance !== 'undefined' ? performance.now() : Date.now()) + this.skew;

  advance(ms: number): void {
    this.skew += ms;
  }
}
