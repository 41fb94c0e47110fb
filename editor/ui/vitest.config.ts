import { defineConfig } from 'vitest/config';
import { positionLimit, WIDENED_PACKAGES } from './scripts/position-limit';

export default defineConfig({
  plugins: [positionLimit()],
  test: {
    // Through the plugin, so that tests run the same component code as the page.
    server: { deps: { inline: WIDENED_PACKAGES } },
    environment: 'node',
    include: ['src/**/*.test.ts'],
    reporters: ['default', './scripts/count-reporter.ts'],
  },
});
