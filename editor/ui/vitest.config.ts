import { defineConfig } from 'vitest/config';
import { MENDED_PACKAGES, packageMends } from './scripts/package-mends.ts';

export default defineConfig({
  plugins: [packageMends()],
  test: {
    // Through the plugin, so that tests run the same component code as the page.
    server: { deps: { inline: MENDED_PACKAGES } },
    environment: 'node',
    include: ['src/**/*.test.ts'],
    reporters: ['default', './scripts/count-reporter.ts'],
  },
});
